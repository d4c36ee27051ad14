#pragma once
// Reports: the results screen with the comparison table, and the printed record.

void ShowResults();
void ShowComparison();
void PrintRecord();
