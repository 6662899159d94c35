// The velvane program: the roadmap window.
#include "app/startup.h"

int main(int argc, char** argv) { return velvane::app::run_velvane(argc, argv); }
