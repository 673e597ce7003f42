#include "app/Application.h"

// orvanta takes no command-line arguments; everything it needs comes from the
// configuration database and the instrument it finds.
int main(int argc, char **argv) { return orvanta::runApplication(argc, argv, {}); }
