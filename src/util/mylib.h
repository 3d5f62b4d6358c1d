#pragma once
// Tmylib: the stateless utility component: the program folder and text routines.
#include <QString>
#include <QStringList>

class Tmylib
{
public:
    // The program folder (the executable's folder, or the folder a test pointed it at), ending in "/".
    static QString getpath();
    // Points getpath() at another folder; an empty text returns it to the executable's folder.
    static void setProgramFolder(const QString& folder);

    // Makes sure folder S (ending in "/") holds a sub-folder named sub; any failure is silent.
    static void mycreate(const QString& S, const QString& sub);

    // Removes the characters U+0020 and below from both ends of a text.
    static QString trim(const QString& s);

    // Keeps processing pending events until MSecs milliseconds have passed; at least once.
    static void Delay(int MSecs);
};
