// The main of every page's screenshot tool: the page's scenes, shot; no
// thread is left once its application object is gone.

#include "page_shots.h"
#include "thread_check.h"

int main(int argc, char **argv)
{
    test::start_check();
    return test::end_check(shots::run(argc, argv, shots::page_tool()));
}
