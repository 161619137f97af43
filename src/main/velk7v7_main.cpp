// The main program velk7v7: runs one TOP script (velk7v7 script[.top], or
// velk7v7 - for a script on standard input).
#include "main/top_frame.h"

int main(int argc, char** argv) { return MAIN__(argc, argv); }
