// gen_sample_programs: writes the sample NC programs shipped in programfolder/SamplePrograms, the
// files of one bracket job as a CAM system writes them, one file per operation with the tool
// named in the first comment, so that a user can try the multi-file ISO import at once.
//
// Usage: gen_sample_programs <SamplePrograms folder>
//
// The last file holds two operations one after the other, each between its own tape marks: the
// import cuts it into two sections.
#include "OperationPrograms.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

namespace {

bool write(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    file.write(text.toLatin1());
    return true;
}

QString fileName(int index, const NcPrograms::Operation& op)
{
    QString name = op.name.section(QLatin1Char(' '), 1).toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("BRACKET_%1_%2.NC").arg(index + 1, 2, 10, QLatin1Char('0')).arg(name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_sample_programs <SamplePrograms folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QVector<NcPrograms::Operation> job = NcPrograms::SampleJob(7);
    bool written = true;
    for (int i = 0; i < 5; ++i)
        written &= write(folder + QLatin1Char('/') + fileName(i, job[i]),
                         NcPrograms::OperationProgram(job[i]));
    // Two operations of a second part in one file.
    written &= write(folder + QStringLiteral("/BRACKET_06_face_and_pocket_part2.NC"),
                     NcPrograms::OperationProgram(job[5]) + NcPrograms::OperationProgram(job[6]));
    return written ? 0 : 1;
}
