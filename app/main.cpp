#include "app/startup.h"
#include "platform/freedmemory.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before the first thread starts, so every allocation follows the same settings.
    platform::setUpMemoryAllocator();
    QApplication app(argc, argv);
    startup::applyApplicationLook(app);
    return startup::run(app);
}
