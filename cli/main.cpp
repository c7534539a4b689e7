#include "cli/run.h"

int main(int argc, char** argv) { return lokra::cli::RunCliProcess(argc, argv); }
