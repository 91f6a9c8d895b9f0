// The main of every page's screenshot tool: the page's scenes, shot.

#include "page_shots.h"

int main(int argc, char **argv)
{
    return shots::run(argc, argv, shots::page_tool());
}
