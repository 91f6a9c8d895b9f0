#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "main/app.h"

int main(int argc, char *argv[])
{
    int status = 0;
    {
        QApplication app(argc, argv);
        status = shell::run_app(shell::AppOptions {});
    }
    // Workers that outlived the shutdown wait may still be running: end here,
    // without static destructors racing them.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
