-- Seed configuration database of Orvanta: what a user finds on first start.
-- The build turns this text into Kelvoprefs.db with the sqlite3 command-line tool.
-- Frequencies are whole hertz; preset types with a non-zero LO are used with an
-- external mixer (the LO frequency in hertz).
PRAGMA user_version = 122;
BEGIN TRANSACTION;

CREATE TABLE freqtype (ID INTEGER PRIMARY KEY, preset TEXT, LO NUMERIC DEFAULT 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (1, 'Broadcast', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (2, 'Aviation and marine', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (3, 'Amateur', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (4, 'PMR and LPD', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (5, 'ISM and SRD', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (6, 'Mobile downlink', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (7, 'DECT', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (8, 'Wireless mics', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (9, 'Satellite', 0);
INSERT INTO freqtype (ID, preset, LO) VALUES (10, 'Ku LNB', 9750000000);
INSERT INTO freqtype (ID, preset, LO) VALUES (11, 'Ku LNB markers', 9750000000);
INSERT INTO freqtype (ID, preset, LO) VALUES (12, 'Markers', 0);

CREATE TABLE boolean (ID INTEGER PRIMARY KEY, value TEXT);
INSERT INTO boolean (ID, value) VALUES (0, 'False');
INSERT INTO boolean (ID, value) VALUES (1, 'True');

-- The SVG colour keywords. ID 1 is what unknown colour names resolve to.
CREATE TABLE SVGColour (ID INTEGER PRIMARY KEY, colour TEXT);
INSERT INTO SVGColour (ID, colour) VALUES (1, 'white');
INSERT INTO SVGColour (ID, colour) VALUES (2, 'aliceblue');
INSERT INTO SVGColour (ID, colour) VALUES (3, 'antiquewhite');
INSERT INTO SVGColour (ID, colour) VALUES (4, 'aqua');
INSERT INTO SVGColour (ID, colour) VALUES (5, 'aquamarine');
INSERT INTO SVGColour (ID, colour) VALUES (6, 'azure');
INSERT INTO SVGColour (ID, colour) VALUES (7, 'beige');
INSERT INTO SVGColour (ID, colour) VALUES (8, 'bisque');
INSERT INTO SVGColour (ID, colour) VALUES (9, 'black');
INSERT INTO SVGColour (ID, colour) VALUES (10, 'blanchedalmond');
INSERT INTO SVGColour (ID, colour) VALUES (11, 'blue');
INSERT INTO SVGColour (ID, colour) VALUES (12, 'blueviolet');
INSERT INTO SVGColour (ID, colour) VALUES (13, 'brown');
INSERT INTO SVGColour (ID, colour) VALUES (14, 'burlywood');
INSERT INTO SVGColour (ID, colour) VALUES (15, 'cadetblue');
INSERT INTO SVGColour (ID, colour) VALUES (16, 'chartreuse');
INSERT INTO SVGColour (ID, colour) VALUES (17, 'chocolate');
INSERT INTO SVGColour (ID, colour) VALUES (18, 'coral');
INSERT INTO SVGColour (ID, colour) VALUES (19, 'cornflowerblue');
INSERT INTO SVGColour (ID, colour) VALUES (20, 'cornsilk');
INSERT INTO SVGColour (ID, colour) VALUES (21, 'crimson');
INSERT INTO SVGColour (ID, colour) VALUES (22, 'cyan');
INSERT INTO SVGColour (ID, colour) VALUES (23, 'darkblue');
INSERT INTO SVGColour (ID, colour) VALUES (24, 'darkcyan');
INSERT INTO SVGColour (ID, colour) VALUES (25, 'darkgoldenrod');
INSERT INTO SVGColour (ID, colour) VALUES (26, 'darkgray');
INSERT INTO SVGColour (ID, colour) VALUES (27, 'darkgreen');
INSERT INTO SVGColour (ID, colour) VALUES (28, 'darkgrey');
INSERT INTO SVGColour (ID, colour) VALUES (29, 'darkkhaki');
INSERT INTO SVGColour (ID, colour) VALUES (30, 'darkmagenta');
INSERT INTO SVGColour (ID, colour) VALUES (31, 'darkolivegreen');
INSERT INTO SVGColour (ID, colour) VALUES (32, 'darkorange');
INSERT INTO SVGColour (ID, colour) VALUES (33, 'darkorchid');
INSERT INTO SVGColour (ID, colour) VALUES (34, 'darkred');
INSERT INTO SVGColour (ID, colour) VALUES (35, 'darksalmon');
INSERT INTO SVGColour (ID, colour) VALUES (36, 'darkseagreen');
INSERT INTO SVGColour (ID, colour) VALUES (37, 'darkslateblue');
INSERT INTO SVGColour (ID, colour) VALUES (38, 'darkslategray');
INSERT INTO SVGColour (ID, colour) VALUES (39, 'darkslategrey');
INSERT INTO SVGColour (ID, colour) VALUES (40, 'darkturquoise');
INSERT INTO SVGColour (ID, colour) VALUES (41, 'darkviolet');
INSERT INTO SVGColour (ID, colour) VALUES (42, 'deeppink');
INSERT INTO SVGColour (ID, colour) VALUES (43, 'deepskyblue');
INSERT INTO SVGColour (ID, colour) VALUES (44, 'dimgray');
INSERT INTO SVGColour (ID, colour) VALUES (45, 'dimgrey');
INSERT INTO SVGColour (ID, colour) VALUES (46, 'dodgerblue');
INSERT INTO SVGColour (ID, colour) VALUES (47, 'firebrick');
INSERT INTO SVGColour (ID, colour) VALUES (48, 'floralwhite');
INSERT INTO SVGColour (ID, colour) VALUES (49, 'forestgreen');
INSERT INTO SVGColour (ID, colour) VALUES (50, 'fuchsia');
INSERT INTO SVGColour (ID, colour) VALUES (51, 'gainsboro');
INSERT INTO SVGColour (ID, colour) VALUES (52, 'ghostwhite');
INSERT INTO SVGColour (ID, colour) VALUES (53, 'gold');
INSERT INTO SVGColour (ID, colour) VALUES (54, 'goldenrod');
INSERT INTO SVGColour (ID, colour) VALUES (55, 'gray');
INSERT INTO SVGColour (ID, colour) VALUES (56, 'grey');
INSERT INTO SVGColour (ID, colour) VALUES (57, 'green');
INSERT INTO SVGColour (ID, colour) VALUES (58, 'greenyellow');
INSERT INTO SVGColour (ID, colour) VALUES (59, 'honeydew');
INSERT INTO SVGColour (ID, colour) VALUES (60, 'hotpink');
INSERT INTO SVGColour (ID, colour) VALUES (61, 'indianred');
INSERT INTO SVGColour (ID, colour) VALUES (62, 'indigo');
INSERT INTO SVGColour (ID, colour) VALUES (63, 'ivory');
INSERT INTO SVGColour (ID, colour) VALUES (64, 'khaki');
INSERT INTO SVGColour (ID, colour) VALUES (65, 'lavender');
INSERT INTO SVGColour (ID, colour) VALUES (66, 'lavenderblush');
INSERT INTO SVGColour (ID, colour) VALUES (67, 'lawngreen');
INSERT INTO SVGColour (ID, colour) VALUES (68, 'lemonchiffon');
INSERT INTO SVGColour (ID, colour) VALUES (69, 'lightblue');
INSERT INTO SVGColour (ID, colour) VALUES (70, 'lightcoral');
INSERT INTO SVGColour (ID, colour) VALUES (71, 'lightcyan');
INSERT INTO SVGColour (ID, colour) VALUES (72, 'lightgoldenrodyellow');
INSERT INTO SVGColour (ID, colour) VALUES (73, 'lightgray');
INSERT INTO SVGColour (ID, colour) VALUES (74, 'lightgreen');
INSERT INTO SVGColour (ID, colour) VALUES (75, 'lightgrey');
INSERT INTO SVGColour (ID, colour) VALUES (76, 'lightpink');
INSERT INTO SVGColour (ID, colour) VALUES (77, 'lightsalmon');
INSERT INTO SVGColour (ID, colour) VALUES (78, 'lightseagreen');
INSERT INTO SVGColour (ID, colour) VALUES (79, 'lightskyblue');
INSERT INTO SVGColour (ID, colour) VALUES (80, 'lightslategray');
INSERT INTO SVGColour (ID, colour) VALUES (81, 'lightslategrey');
INSERT INTO SVGColour (ID, colour) VALUES (82, 'lightsteelblue');
INSERT INTO SVGColour (ID, colour) VALUES (83, 'lightyellow');
INSERT INTO SVGColour (ID, colour) VALUES (84, 'lime');
INSERT INTO SVGColour (ID, colour) VALUES (85, 'limegreen');
INSERT INTO SVGColour (ID, colour) VALUES (86, 'linen');
INSERT INTO SVGColour (ID, colour) VALUES (87, 'magenta');
INSERT INTO SVGColour (ID, colour) VALUES (88, 'maroon');
INSERT INTO SVGColour (ID, colour) VALUES (89, 'mediumaquamarine');
INSERT INTO SVGColour (ID, colour) VALUES (90, 'mediumblue');
INSERT INTO SVGColour (ID, colour) VALUES (91, 'mediumorchid');
INSERT INTO SVGColour (ID, colour) VALUES (92, 'mediumpurple');
INSERT INTO SVGColour (ID, colour) VALUES (93, 'mediumseagreen');
INSERT INTO SVGColour (ID, colour) VALUES (94, 'mediumslateblue');
INSERT INTO SVGColour (ID, colour) VALUES (95, 'mediumspringgreen');
INSERT INTO SVGColour (ID, colour) VALUES (96, 'mediumturquoise');
INSERT INTO SVGColour (ID, colour) VALUES (97, 'mediumvioletred');
INSERT INTO SVGColour (ID, colour) VALUES (98, 'midnightblue');
INSERT INTO SVGColour (ID, colour) VALUES (99, 'mintcream');
INSERT INTO SVGColour (ID, colour) VALUES (100, 'mistyrose');
INSERT INTO SVGColour (ID, colour) VALUES (101, 'moccasin');
INSERT INTO SVGColour (ID, colour) VALUES (102, 'navajowhite');
INSERT INTO SVGColour (ID, colour) VALUES (103, 'navy');
INSERT INTO SVGColour (ID, colour) VALUES (104, 'oldlace');
INSERT INTO SVGColour (ID, colour) VALUES (105, 'olive');
INSERT INTO SVGColour (ID, colour) VALUES (106, 'olivedrab');
INSERT INTO SVGColour (ID, colour) VALUES (107, 'orange');
INSERT INTO SVGColour (ID, colour) VALUES (108, 'orangered');
INSERT INTO SVGColour (ID, colour) VALUES (109, 'orchid');
INSERT INTO SVGColour (ID, colour) VALUES (110, 'palegoldenrod');
INSERT INTO SVGColour (ID, colour) VALUES (111, 'palegreen');
INSERT INTO SVGColour (ID, colour) VALUES (112, 'paleturquoise');
INSERT INTO SVGColour (ID, colour) VALUES (113, 'palevioletred');
INSERT INTO SVGColour (ID, colour) VALUES (114, 'papayawhip');
INSERT INTO SVGColour (ID, colour) VALUES (115, 'peachpuff');
INSERT INTO SVGColour (ID, colour) VALUES (116, 'peru');
INSERT INTO SVGColour (ID, colour) VALUES (117, 'pink');
INSERT INTO SVGColour (ID, colour) VALUES (118, 'plum');
INSERT INTO SVGColour (ID, colour) VALUES (119, 'powderblue');
INSERT INTO SVGColour (ID, colour) VALUES (120, 'purple');
INSERT INTO SVGColour (ID, colour) VALUES (121, 'red');
INSERT INTO SVGColour (ID, colour) VALUES (122, 'rosybrown');
INSERT INTO SVGColour (ID, colour) VALUES (123, 'royalblue');
INSERT INTO SVGColour (ID, colour) VALUES (124, 'saddlebrown');
INSERT INTO SVGColour (ID, colour) VALUES (125, 'salmon');
INSERT INTO SVGColour (ID, colour) VALUES (126, 'sandybrown');
INSERT INTO SVGColour (ID, colour) VALUES (127, 'seagreen');
INSERT INTO SVGColour (ID, colour) VALUES (128, 'seashell');
INSERT INTO SVGColour (ID, colour) VALUES (129, 'sienna');
INSERT INTO SVGColour (ID, colour) VALUES (130, 'silver');
INSERT INTO SVGColour (ID, colour) VALUES (131, 'skyblue');
INSERT INTO SVGColour (ID, colour) VALUES (132, 'slateblue');
INSERT INTO SVGColour (ID, colour) VALUES (133, 'slategray');
INSERT INTO SVGColour (ID, colour) VALUES (134, 'slategrey');
INSERT INTO SVGColour (ID, colour) VALUES (135, 'snow');
INSERT INTO SVGColour (ID, colour) VALUES (136, 'springgreen');
INSERT INTO SVGColour (ID, colour) VALUES (137, 'steelblue');
INSERT INTO SVGColour (ID, colour) VALUES (138, 'tan');
INSERT INTO SVGColour (ID, colour) VALUES (139, 'teal');
INSERT INTO SVGColour (ID, colour) VALUES (140, 'thistle');
INSERT INTO SVGColour (ID, colour) VALUES (141, 'tomato');
INSERT INTO SVGColour (ID, colour) VALUES (142, 'turquoise');
INSERT INTO SVGColour (ID, colour) VALUES (143, 'violet');
INSERT INTO SVGColour (ID, colour) VALUES (144, 'wheat');
INSERT INTO SVGColour (ID, colour) VALUES (145, 'whitesmoke');
INSERT INTO SVGColour (ID, colour) VALUES (146, 'yellow');
INSERT INTO SVGColour (ID, colour) VALUES (147, 'yellowgreen');

-- Presets: preset bands (stopF > 0) and fixed markers (stopF 0).
CREATE TABLE frequencies (ID INTEGER PRIMARY KEY, name TEXT, type INTEGER DEFAULT 1,
                          startF NUMERIC, stopF NUMERIC DEFAULT 0, visible INTEGER DEFAULT 1,
                          colour INTEGER DEFAULT 1);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('LW broadcast', 1, 148500, 283500, 1, 64);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('MW broadcast', 1, 526500, 1606500, 1, 64);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('SW 49 m', 1, 5900000, 6200000, 1, 64);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('SW 41 m', 1, 7200000, 7450000, 1, 64);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('SW 31 m', 1, 9400000, 9900000, 1, 64);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('SW 25 m', 1, 11600000, 12100000, 1, 64);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('FM broadcast', 1, 87500000, 108000000, 1, 53);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('DAB Band III', 1, 174000000, 240000000, 1, 53);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('VHF airband', 2, 118000000, 137000000, 1, 43);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Marine VHF', 2, 156000000, 162025000, 1, 43);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('AIS', 2, 161975000, 162025000, 1, 43);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Airband distress 121.5', 2, 121500000, 0, 1, 121);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Marine ch16 156.8', 2, 156800000, 0, 1, 121);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ADS-B 1090', 2, 1090000000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('160 m', 3, 1810000, 2000000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('80 m', 3, 3500000, 3800000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('40 m', 3, 7000000, 7200000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('30 m', 3, 10100000, 10150000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('20 m', 3, 14000000, 14350000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('17 m', 3, 18068000, 18168000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('15 m', 3, 21000000, 21450000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('12 m', 3, 24890000, 24990000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('10 m', 3, 28000000, 29700000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('6 m', 3, 50000000, 52000000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('4 m', 3, 70000000, 70500000, 1, 74);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('2 m', 3, 144000000, 146000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('2 m (Region 2)', 3, 144000000, 148000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('70 cm', 3, 430000000, 440000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('23 cm', 3, 1240000000, 1300000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('13 cm', 3, 2300000000, 2450000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('9 cm', 3, 3400000000, 3475000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('6 cm', 3, 5650000000, 5850000000, 1, 84);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('2 m FM calling 145.500', 3, 145500000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('2 m SSB calling 144.300', 3, 144300000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('70 cm FM calling 433.500', 3, 433500000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('PMR446', 4, 446000000, 446200000, 1, 143);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('LPD433', 4, 433075000, 434775000, 1, 143);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('PMR446 ch1', 4, 446006250, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ISM 13.56', 5, 13553000, 13567000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('CB / ISM 27', 5, 26957000, 27283000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ISM 40.68', 5, 40660000, 40700000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ISM 433', 5, 433050000, 434790000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('SRD 868', 5, 868000000, 870000000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ISM 915 (Region 2)', 5, 902000000, 928000000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ISM 2.4 GHz', 5, 2400000000, 2483500000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('ISM 5.8 GHz', 5, 5725000000, 5875000000, 1, 118);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('LTE700 downlink (B28)', 6, 758000000, 803000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('LTE800 downlink (B20)', 6, 791000000, 821000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('GSM900 downlink', 6, 925000000, 960000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('GSM1800 downlink', 6, 1805000000, 1880000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('UMTS2100 downlink', 6, 2110000000, 2170000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('LTE2600 downlink', 6, 2620000000, 2690000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('5G n78', 6, 3400000000, 3800000000, 1, 125);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('DECT', 7, 1880000000, 1900000000, 1, 5);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('DECT 6.0 (US)', 7, 1920000000, 1930000000, 1, 5);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('UHF TV ch21-ch37', 8, 470000000, 606000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('UHF TV ch38 (PMSE)', 8, 606000000, 614000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('UHF TV ch21-ch48', 8, 470000000, 694000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('US TV 470-608', 8, 470000000, 608000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('US 600 MHz duplex gap', 8, 657000000, 663000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('800 MHz duplex gap', 8, 823000000, 832000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('PMSE 863-865', 8, 863000000, 865000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('1.8 GHz mics 1785-1805', 8, 1785000000, 1805000000, 1, 19);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('NOAA APT', 9, 137000000, 138000000, 1, 138);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Inmarsat L-band', 9, 1525000000, 1559000000, 1, 138);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('GPS L1', 9, 1575420000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Iridium', 9, 1616000000, 1626500000, 1, 138);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Ku low band', 10, 10700000000, 11700000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Ku 10.70-10.95', 10, 10700000000, 10950000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Ku 10.95-11.20', 10, 10950000000, 11200000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Ku 11.20-11.45', 10, 11200000000, 11450000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Ku 11.45-11.70', 10, 11450000000, 11700000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('QO-100 NB transponder', 10, 10489500000, 10490000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('QO-100 WB transponder', 10, 10491000000, 10499000000, 1, 131);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('QO-100 NB lower beacon', 11, 10489500000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('QO-100 NB upper beacon', 11, 10489800000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('433.92 remote controls', 12, 433920000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('868.3 SRD', 12, 868300000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('PMR446 ch1', 12, 446006250, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('145.500 2 m calling', 12, 145500000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('GPS L1 1575.42', 12, 1575420000, 0, 1, 107);
INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('100 MHz reference', 12, 100000000, 0, 1, 107);

-- Trace colours: row n-1 belongs to trace n.
CREATE TABLE trace (ID INTEGER PRIMARY KEY, trace TEXT, colour INTEGER DEFAULT 1);
INSERT INTO trace (ID, trace, colour) VALUES (1, 'Trace 1', 146);
INSERT INTO trace (ID, trace, colour) VALUES (2, 'Trace 2', 22);
INSERT INTO trace (ID, trace, colour) VALUES (3, 'Trace 3', 87);
INSERT INTO trace (ID, trace, colour) VALUES (4, 'Trace 4', 84);

-- Level-correction tables as read from the instrument (filled by the correction dialog).
CREATE TABLE correction (ID INTEGER PRIMARY KEY, mode TEXT, entry INTEGER, frequency NUMERIC, dB REAL);

-- Drop-down lists, shown in stored order.
CREATE TABLE combo (value TEXT, type TEXT);
INSERT INTO combo (value, type) VALUES ('0.2', 'rbw');
INSERT INTO combo (value, type) VALUES ('1', 'rbw');
INSERT INTO combo (value, type) VALUES ('3', 'rbw');
INSERT INTO combo (value, type) VALUES ('10', 'rbw');
INSERT INTO combo (value, type) VALUES ('30', 'rbw');
INSERT INTO combo (value, type) VALUES ('100', 'rbw');
INSERT INTO combo (value, type) VALUES ('300', 'rbw');
INSERT INTO combo (value, type) VALUES ('600', 'rbw');
INSERT INTO combo (value, type) VALUES ('850', 'rbw');
INSERT INTO combo (value, type) VALUES ('Normal', 'trace');
INSERT INTO combo (value, type) VALUES ('Average', 'trace');
INSERT INTO combo (value, type) VALUES ('Max', 'trace');
INSERT INTO combo (value, type) VALUES ('Min', 'trace');
INSERT INTO combo (value, type) VALUES ('Freeze', 'trace');
INSERT INTO combo (value, type) VALUES ('Normal', 'marker');
INSERT INTO combo (value, type) VALUES ('Max', 'marker');
INSERT INTO combo (value, type) VALUES ('Min', 'marker');
INSERT INTO combo (value, type) VALUES ('Off', 'marker');
INSERT INTO combo (value, type) VALUES ('low', 'correction');
INSERT INTO combo (value, type) VALUES ('lna', 'correction');
INSERT INTO combo (value, type) VALUES ('ultra', 'correction');
INSERT INTO combo (value, type) VALUES ('ultra_lna', 'correction');
INSERT INTO combo (value, type) VALUES ('direct', 'correction');
INSERT INTO combo (value, type) VALUES ('direct_lna', 'correction');
INSERT INTO combo (value, type) VALUES ('harm', 'correction');
INSERT INTO combo (value, type) VALUES ('harm_lna', 'correction');
INSERT INTO combo (value, type) VALUES ('out', 'correction');
INSERT INTO combo (value, type) VALUES ('out_direct', 'correction');
INSERT INTO combo (value, type) VALUES ('out_adf', 'correction');
INSERT INTO combo (value, type) VALUES ('out_ultra', 'correction');

-- One row: the stored values of the persisted controls bound through table mapping.
CREATE TABLE checkboxes (ID INTEGER PRIMARY KEY,
    rbw_auto INTEGER DEFAULT 1,
    points_auto INTEGER DEFAULT 1,
    trace1 INTEGER DEFAULT 1,
    trace2 INTEGER DEFAULT 1,
    trace3 INTEGER DEFAULT 1,
    trace4 INTEGER DEFAULT 1,
    m1trace INTEGER DEFAULT 1,
    m2trace INTEGER DEFAULT 1,
    m3trace INTEGER DEFAULT 1,
    m4trace INTEGER DEFAULT 1,
    m1track INTEGER DEFAULT 1,
    m2track INTEGER DEFAULT 2,
    m3track INTEGER DEFAULT 3,
    m4track INTEGER DEFAULT 4,
    atten_auto INTEGER DEFAULT 1,
    lna_box INTEGER DEFAULT 0,
    spur TEXT DEFAULT 'auto',
    presetMarker INTEGER DEFAULT 1,
    presetLabel INTEGER DEFAULT 1,
    waterfall_auto INTEGER DEFAULT 1,
    grid INTEGER DEFAULT 1,
    glNormals INTEGER DEFAULT 1,
    glSmooth INTEGER DEFAULT 1,
    maxFreqBox NUMERIC DEFAULT 6000,
    syncTime INTEGER DEFAULT 1,
    rbw_x INTEGER DEFAULT 3,
    minPoints INTEGER DEFAULT 450,
    maxPoints INTEGER DEFAULT 30000,
    timePoints INTEGER DEFAULT 500,
    intervalBox INTEGER DEFAULT 30,
    peakThreshold NUMERIC DEFAULT -90,
    neg25Line INTEGER DEFAULT 1,
    zeroLine INTEGER DEFAULT 1,
    plus6Line INTEGER DEFAULT 1,
    saveSweep INTEGER DEFAULT 0,
    askForPath INTEGER DEFAULT 1,
    manual INTEGER DEFAULT 0,
    clockwise INTEGER DEFAULT 1,
    beamUp INTEGER DEFAULT 0,
    filter_box INTEGER DEFAULT 1,
    save_box INTEGER DEFAULT 0,
    look TEXT DEFAULT 'System',
    recordFolder TEXT DEFAULT '');
INSERT INTO checkboxes (ID, rbw_auto, points_auto, trace1, trace2, trace3, trace4, m1trace, m2trace, m3trace, m4trace, m1track, m2track, m3track, m4track, atten_auto, lna_box, spur, presetMarker, presetLabel, waterfall_auto, grid, glNormals, glSmooth, maxFreqBox, syncTime, rbw_x, minPoints, maxPoints, timePoints, intervalBox, peakThreshold, neg25Line, zeroLine, plus6Line, saveSweep, askForPath, manual, clockwise, beamUp, filter_box, save_box, look) VALUES (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 1, 0, 'auto', 1, 1, 1, 1, 1, 1, 6000, 1, 3, 450, 30000, 500, 30, -90, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 'System');

-- One row: the stored values of the persisted controls bound through table mapping.
CREATE TABLE numbers (ID INTEGER PRIMARY KEY,
    start_freq NUMERIC DEFAULT 87.5,
    stop_freq NUMERIC DEFAULT 108,
    centre_freq NUMERIC DEFAULT 97.75,
    span_freq NUMERIC DEFAULT 20.5,
    rbw_box TEXT DEFAULT '100',
    points_box INTEGER DEFAULT 450,
    memBox INTEGER DEFAULT 50,
    avgBox INTEGER DEFAULT 5,
    t1_type TEXT DEFAULT 'Normal',
    t2_type TEXT DEFAULT 'Average',
    t3_type TEXT DEFAULT 'Max',
    t4_type TEXT DEFAULT 'Min',
    m1_type TEXT DEFAULT 'Max',
    m2_type TEXT DEFAULT 'Normal',
    m3_type TEXT DEFAULT 'Off',
    m4_type TEXT DEFAULT 'Off',
    atten_box INTEGER DEFAULT 0,
    sampleRepeat INTEGER DEFAULT 1,
    filterBox TEXT DEFAULT 'Broadcast',
    waterfall_size INTEGER DEFAULT 200,
    rMulti NUMERIC DEFAULT 0.02,
    rConst NUMERIC DEFAULT -30,
    rExponent NUMERIC DEFAULT 1,
    gMulti NUMERIC DEFAULT 0.025,
    gConst NUMERIC DEFAULT -60,
    gExponent NUMERIC DEFAULT 1,
    bMulti NUMERIC DEFAULT -0.025,
    bConst NUMERIC DEFAULT -70,
    rotateBy NUMERIC DEFAULT 5,
    panBy NUMERIC DEFAULT 1,
    zoom INTEGER DEFAULT 30,
    scanCount INTEGER DEFAULT 5,
    rotateTime NUMERIC DEFAULT 60,
    refdBm NUMERIC DEFAULT -20,
    heading NUMERIC DEFAULT 0,
    m1f REAL DEFAULT 88500000.0,
    m2f REAL DEFAULT 95000000.0,
    m3f REAL DEFAULT 100000000.0,
    m4f REAL DEFAULT 105000000.0);
INSERT INTO numbers (ID, start_freq, stop_freq, centre_freq, span_freq, rbw_box, points_box, memBox, avgBox, t1_type, t2_type, t3_type, t4_type, m1_type, m2_type, m3_type, m4_type, atten_box, sampleRepeat, filterBox, waterfall_size, rMulti, rConst, rExponent, gMulti, gConst, gExponent, bMulti, bConst, rotateBy, panBy, zoom, scanCount, rotateTime, refdBm, heading, m1f, m2f, m3f, m4f) VALUES (1, 87.5, 108, 97.75, 20.5, '100', 450, 50, 5, 'Normal', 'Average', 'Max', 'Min', 'Max', 'Normal', 'Off', 'Off', 0, 1, 'Broadcast', 200, 0.02, -30, 1, 0.025, -60, 1, -0.025, -70, 5, 1, 30, 5, 60, -20, 0, 88500000.0, 95000000.0, 100000000.0, 105000000.0);

-- Which control is stored in which column (column 0 of both tables is ID).
-- gui is window.objectName; Kelvo is the main window.
CREATE TABLE mapping (model TEXT, gui TEXT, "column" INTEGER);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.rbw_auto', 1);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.points_auto', 2);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.trace1', 3);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.trace2', 4);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.trace3', 5);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.trace4', 6);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m1trace', 7);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m2trace', 8);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m3trace', 9);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m4trace', 10);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m1track', 11);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m2track', 12);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m3track', 13);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.m4track', 14);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.atten_auto', 15);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.lna_box', 16);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.spur_box', 17);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.presetMarker', 18);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.presetLabel', 19);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.waterfall_auto', 20);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.grid', 21);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.glNormals', 22);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'Kelvo.glSmooth', 23);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.maxFreqBox', 24);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.syncTime', 25);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.rbw_x', 26);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.minPoints', 27);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.maxPoints', 28);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.timePoints', 29);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.intervalBox', 30);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.peakThreshold', 31);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.neg25Line', 32);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.zeroLine', 33);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.plus6Line', 34);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.saveSweep', 35);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'filebrowse.askForPath', 36);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'pattern.manual', 37);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'pattern.clockwise', 38);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'pattern.beamUp', 39);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'offset.filter_box', 40);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'offset.save_box', 41);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.lookBox', 42);
INSERT INTO mapping (model, gui, "column") VALUES ('checkboxes', 'settings.recordFolder', 43);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.start_freq', 1);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.stop_freq', 2);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.centre_freq', 3);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.span_freq', 4);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.rbw_box', 5);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.points_box', 6);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.memBox', 7);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.avgBox', 8);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.t1_type', 9);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.t2_type', 10);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.t3_type', 11);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.t4_type', 12);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.m1_type', 13);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.m2_type', 14);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.m3_type', 15);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.m4_type', 16);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.atten_box', 17);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.sampleRepeat', 18);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.filterBox', 19);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.waterfall_size', 20);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.rMulti', 21);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.rConst', 22);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.rExponent', 23);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.gMulti', 24);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.gConst', 25);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.gExponent', 26);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.bMulti', 27);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.bConst', 28);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.rotateBy', 29);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.panBy', 30);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'Kelvo.zoom', 31);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'pattern.scanCount', 32);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'pattern.rotateTime', 33);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'pattern.refdBm', 34);
INSERT INTO mapping (model, gui, "column") VALUES ('numbers', 'pattern.heading', 35);

-- Present for compatibility; the application neither reads nor writes it.
CREATE TABLE settings (ID INTEGER PRIMARY KEY, name TEXT, value TEXT);

COMMIT;
