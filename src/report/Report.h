#pragma once
// Reports: the results screen with the comparison table, and the printed record.

#include <string>
#include <string_view>
#include <vector>

void ShowResults();
void ShowComparison();
void PrintRecord();
// A fit of the user's own model (fit/UserModel.h): its results screen, and
// the record's lines of its parameters (report/ModelScreens.cpp).
void ShowModelResults();
std::vector<std::string> ModelRecordLines();

// Outside text (a file name) as it may stand in the record or a report:
// control characters as their pictures (U+2400..U+241F, U+2421), bytes that
// are not printable UTF-8 as '?'.
std::string PrintableText(std::string_view text);

// The number of rows of the comparison table: npts div 3, plus 1 for a rest.
int ComparisonRows();
// The text of row r (1-based) of the comparison table, read down the columns:
// points r, rows + r and 2 * rows + r, each as x, y and ycalc, with "*" marks
// for fudged points; no line end. Shared by the results screen and the record.
std::string ComparisonRow(int r, int rows);
// Whether any point is left out of the fit (marked "x" in the table, said in the record).
bool AnyPointExcluded();
