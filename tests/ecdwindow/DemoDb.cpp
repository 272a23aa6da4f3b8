// The closing tests' copy of the demonstration database (one fresh copy per test), built here too.
#include "closing/DemoDb.cpp"
