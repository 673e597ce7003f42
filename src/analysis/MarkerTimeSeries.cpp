/*
 * Sizes the NaN-filled row buffer and moves the write row, rotating rows once the last row is
 * reached.
 */
#include "analysis/MarkerTimeSeries.h"

#include <algorithm>
#include <limits>

namespace orvanta {

void MarkerTimeSeries::reset(int rows) {
    rows_ = std::max(rows, 1);
    timeIndex_ = 0;
    wrapped_ = false;
    values_ = QVector<double>(rows_ * kColumns, std::numeric_limits<double>::quiet_NaN());
}

void MarkerTimeSeries::advance() {
    if (timeIndex_ < rows_ - 1) {
        ++timeIndex_;
        return;
    }
    // With 3 rows, rows 1 and 2 move up and old row 0 becomes row 2, written next.
    std::rotate(values_.begin(), values_.begin() + kColumns, values_.end());
    wrapped_ = true;
}

}  // namespace orvanta
