#pragma once
// Test side of the program's seams: recorded message boxes, scripted modal dialogs, answered
// file choosers, a temporary program folder.
#include "ui/common/MsgBox.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>

// Records every message box and answers them from a queue (OK, or Yes when the queue is empty).
class MsgRecorder
{
public:
    MsgRecorder();
    ~MsgRecorder();
    QList<MsgBox::Request> seen;
    QList<QMessageBox::StandardButton> answers;
    // The texts shown so far.
    QStringList texts() const;
};

// Replaces modal display: each dialog is handed to script, whose return is the dialog's result.
class ModalScript
{
public:
    explicit ModalScript(std::function<int(QDialog*)> script);
    ~ModalScript();
    QList<QString> shown; // object names of the dialogs shown, in order
};

// A fresh program folder for one test; the program is pointed at it while this lives.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    // The folder, ending in "/".
    QString path() const;
    // program folder + "syslib/funlib.mdb"
    QString dbPath() const;

private:
    QTemporaryDir m_dir;
};
