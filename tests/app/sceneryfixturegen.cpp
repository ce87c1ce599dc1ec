// Writes the MSFS 2020 fixture scenery tree into the folder given as the only argument, for the
// end-to-end run of "tolmar --import-bgl".

#include "support/sceneryfixture.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sceneryfixturegen FOLDER\n");
        return 2;
    }
    const sceneryfixture::MsfsTree tree = sceneryfixture::writeMsfsTree(QString::fromLocal8Bit(argv[1]));
    return QFileInfo(tree.localCache + QStringLiteral("/UserCfg.opt")).isFile() ? 0 : 1;
}
