#pragma once
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary program folder for one test: ProgramFolder::Path() answers it while the object
// lives, and so do the user folder and the documents folder unless the test gives them folders
// of their own (SeparateUserFolder). Files can be copied in from the repository's programfolder/
// or written by the test.
class TempProgramFolder
{
public:
    // Copies the given entries (files or folders, relative to the repository's programfolder/)
    // into the new folder.
    explicit TempProgramFolder(const QStringList& copyFromRepo = {});
    ~TempProgramFolder();

    QString Path() const { return m_dir.path(); }

    // Points the user folder and the documents folder at empty folders of their own ("user",
    // "documents" inside this folder), for tests of what goes where; returns the user folder.
    QString SeparateUserFolder();
    QString UserFilePath(const QString& relative) const;
    QString DocumentsPath() const;
    QString FilePath(const QString& relative) const { return m_dir.filePath(relative); }

    // Writes a file (creating its folders); returns its absolute path.
    QString Write(const QString& relative, const QByteArray& content) const;
    QByteArray Read(const QString& relative) const;
    bool Exists(const QString& relative) const;
    void CopyFromRepo(const QString& relative) const;

    // The repository's programfolder/ and the repository itself.
    static QString RepoProgramFolder();
    static QString RepoRoot();

private:
    QTemporaryDir m_dir;
    QString m_userFolder;
    QString m_documentsFolder;
    // What the user and documents folders were before, given back at the end.
    QString m_previousUser;
    QString m_previousDocuments;
};
