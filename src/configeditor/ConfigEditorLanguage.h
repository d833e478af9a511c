#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The configuration editor's own texts, kept apart from the main program's: the member
// "ConfigEditor" of "ConfigEditorLanguage/<language>.json" in the program folder. Top-level keys
// hold the window's texts and messages, eight group objects those of the form's sections (see
// machineConfig::ApplyLanguage). A missing key reads as an empty text.

// The "ConfigEditor" object of the language's file; an empty object when the file cannot be read
// or parsed (with a debug log line naming the path) or holds no such object. An empty language
// asks for the file with a file dialog.
QJsonObject ReadConfigEditorLanguage(const QString& language);

// The one language object of the process, read on the first call with that call's language and
// never again: later calls get the same object whatever their language. Callers copy it.
const QJsonObject* GetConfigEditorLanguage(const QString& language);

// Drops the process-wide object so that the next call reads again (tests).
void ResetConfigEditorLanguageForTesting();

// The column labels of a list header text: trimmed, split at every "-", empty parts kept and
// the parts not trimmed ("  A - B--C " gives "A ", " B", "", "C").
QStringList SplitHeaderLabels(const QString& text);
