// Stands in for the client when the install helper relaunches it: leaves a
// marker file named by QUORVEL_STUB_MARKER.
#include <QFile>

int main()
{
    QFile marker(QString::fromLocal8Bit(qgetenv("QUORVEL_STUB_MARKER")));
    if (!marker.open(QIODevice::WriteOnly))
        return 1;
    marker.write("relaunched");
    return 0;
}
