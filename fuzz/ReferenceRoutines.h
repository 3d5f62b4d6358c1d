#pragma once
// The text routines as first written, step by step as their description reads (and quadratic on
// long texts): the oracle that the program's own linear routines are compared with, by the fuzz
// target and by the tests.
#include <QString>
#include <QStringList>

namespace Reference {

QString copyab(const QString& Src, const QString& Before, const QString& After);
QString copyabnoab(const QString& Src, const QString& Before, const QString& After);
QString copyabnoab2(const QString& Src, const QString& Before, const QString& After);
QString copyallnos1s2(const QString& Src, const QString& Before, const QString& After);
QString copyalls1tos2(const QString& Src, const QString& Before, const QString& After);
QString copyalltotd(QStringList& td, const QString& Src, const QString& Before, const QString& After);
QString copyonenos1s2(const QString& Src, const QString& Before, const QString& After);
QString dels1tos2(const QString& Src, const QString& bef, const QString& ed);
QString delab(const QString& Src, const QString& Before, const QString& After);
QString mydelab(const QString& Src, const QString& Before, const QString& After);
QString delabnospace(const QString& Src, const QString& Before, const QString& After);

} // namespace Reference
