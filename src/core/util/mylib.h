#pragma once
// Tmylib: the stateless utility component: the program folder and text routines. Where the program
// writes is core/util/Folders; how texts are cleaned, core/util/CleanText; system errors in words,
// core/util/SystemError.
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

    // Text routines. A marked stretch runs from the opening marker (Before, bef) through the
    // first closing marker (After, ed) after it. Markers match exactly and case-sensitively; an
    // empty marker is never found. Results are trimmed as each routine says; a blank line is two
    // CR LF. Every routine ends on every input.

    // Every marked stretch with its markers, each trimmed, joined by blank lines.
    static QString copyab(const QString& Src, const QString& Before, const QString& After);
    // Every marked stretch without its markers, each trimmed, joined by blank lines.
    static QString copyabnoab(const QString& Src, const QString& Before, const QString& After);
    // The first marked stretch without its markers, trimmed; empty when there is none.
    static QString copyabnoab2(const QString& Src, const QString& Before, const QString& After);
    // Every marked stretch without its markers, trimmed, one per line.
    static QString copyallnos1s2(const QString& Src, const QString& Before, const QString& After);
    // Every marked stretch with its markers, trimmed, one per line; the next search starts at the
    // closing marker just found.
    static QString copyalls1tos2(const QString& Src, const QString& Before, const QString& After);
    // As copyalls1tos2, also appending each stretch to td; nothing at all when the trimmed markers
    // are equal or Src is blank.
    static QString copyalltotd(QStringList& td, const QString& Src, const QString& Before, const QString& After);
    // The first marked stretch without its markers, trimmed; empty when there is none.
    static QString copyonenos1s2(const QString& Src, const QString& Before, const QString& After);
    // Src with every marked stretch, markers included, replaced by one space; trimmed.
    static QString dels1tos2(const QString& Src, const QString& bef, const QString& ed);
    // Same result as dels1tos2 for every input, without searching the kept head again.
    static QString mydels1tos2(const QString& Src, const QString& bef, const QString& ed);
    // Src with the inside of every marked stretch replaced by one space; trimmed.
    static QString delab(const QString& Src, const QString& Before, const QString& After);
    // As delab; an opening marker without closing marker keeps the rest after "Before ".
    static QString mydelab(const QString& Src, const QString& Before, const QString& After);
    // Src with the inside of every marked stretch removed; trimmed.
    static QString delabnospace(const QString& Src, const QString& Before, const QString& After);
    // The run of digits that follows the first "id=" in sr.
    static QString gettbid(const QString& sr);
    // The value of the first "name=value" entry of ts whose name equals name trimmed.
    static QString gettdvalue(const QStringList& ts, const QString& name);
    // Whether S is a plain decimal number in the program's narrow sense.
    static bool IsDigit(const QString& S);
    // A non-negative amount in Chinese financial numerals; a negative one raises std::invalid_argument.
    static QString UpperCaseMoney(double Money);
};
