#include "data/Data.h"

DataSetRecord DataSet;
std::string DataFileName;
bool FileFound = false;
bool FileRefused = false;
uint16_t k = 0;
