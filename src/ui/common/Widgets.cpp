#include "ui/common/Widgets.h"

#include "util/Clock.h"
#include "util/Dates.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace Widgets {

QToolButton* button(QWidget* parent, const char* name, const QString& caption, int minWidth, bool fixedWidth)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (fixedWidth)
        b->setFixedWidth(minWidth);
    else
        b->setMinimumWidth(minWidth);
    b->setMinimumHeight(26);
    return b;
}

void editorLayout(QWidget* editor, QFormLayout* form, QWidget* save, QWidget* close)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(editor);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QLatin1String(Dates::kFormat));
    d->setCalendarPopup(true);
    d->setDate(Clock::today());
    return d;
}

} // namespace Widgets
