// The preview of a statement before its income is written.
#include "gui/pages/ledger/ImportDialog.h"

#include "core/ledger/Imports.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/MsgBox.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using Statement::Row;

// The rows of the preview: a tick, the line of the file, the entry as it would be stored, and why
// a row is skipped or a duplicate.
class ImportRows : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    QList<Row> rows;

    void reset(QList<Row> fresh)
    {
        beginResetModel();
        rows = std::move(fresh);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        static const QStringList names{
            QStringLiteral("导入"),     QStringLiteral("行"),   QStringLiteral("入账日期"), QStringLiteral("收入金额"),
            QStringLiteral("收入来源"), QStringLiteral("备注"), QStringLiteral("说明")};
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return names.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const Row& r = rows[index.row()];
        if (index.column() == 0 && (r.kind == Row::Income || r.kind == Row::Duplicate))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Row& r = rows[index.row()];
        const bool readable = r.kind == Row::Income || r.kind == Row::Duplicate;
        if (role == Qt::CheckStateRole && index.column() == 0 && readable)
            return r.chosen ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole && !readable)
            return QColor(Qt::darkGray);
        if (role == Qt::ForegroundRole && index.column() == 6 && r.kind == Row::Duplicate)
            return QColor(0xb0, 0x60, 0x00);
        if (role == Qt::TextAlignmentRole && (index.column() == 1 || index.column() == 3))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 1:
            return r.line;
        // A skipped row shows what the file holds, in grey.
        case 2:
            return readable ? Dates::toText(r.entry.fda) : r.dateText;
        case 3:
            return readable ? Money::toText(r.entry.fm) : r.amountText;
        case 4:
            return r.entry.fin;
        case 5:
            return QString(r.entry.dem).replace(QLatin1Char('\n'), QLatin1Char(' '));
        case 6:
            return r.reason;
        }
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0 || !(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        rows[index.row()].chosen = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {role});
        return true;
    }
};

namespace {
// A column chooser over the table's columns, "none" first when a field may go without.
QComboBox* columnChooser(QWidget* parent, const char* name, const QStringList& header, const QString& none)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    if (!none.isEmpty())
        box->addItem(none, -1);
    for (int i = 0; i < header.size(); ++i)
        box->addItem(header[i].isEmpty() ? QStringLiteral("第 %1 列").arg(i + 1)
                                         : QStringLiteral("第 %1 列：%2").arg(i + 1).arg(header[i]),
                     i);
    return box;
}

void choose(QComboBox* box, int column)
{
    const int at = box->findData(column);
    box->setCurrentIndex(at >= 0 ? at : 0);
}
} // namespace

ImportDialog::ImportDialog(Statement::Table table, const QString& file, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_table(std::move(table))
    , m_model(new ImportRows(this))
{
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("导入收入记录"));
    resize(820, 560);

    const QString separator =
        m_table.separator == QLatin1Char('\t')
            ? QStringLiteral("制表符")
            : (m_table.separator == QLatin1Char(';') ? QStringLiteral("分号") : QStringLiteral("逗号"));
    fileLabel = new QLabel(QStringLiteral("文件：%1（%2 编码，%3分隔，表格 %4 行）")
                               .arg(QDir::toNativeSeparators(file), m_table.encoding, separator)
                               .arg(m_table.rows.size()),
                           this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setWordWrap(true);

    const QStringList& header = m_table.header;
    dateColumn = columnChooser(this, "dateColumn", header, QString());
    amountColumn = columnChooser(this, "amountColumn", header, QString());
    sourceColumn = columnChooser(this, "sourceColumn", header, QStringLiteral("（没有，都用下面的名称）"));
    noteColumn = columnChooser(this, "noteColumn", header, QStringLiteral("（没有）"));
    directionColumn = columnChooser(this, "directionColumn", header, QStringLiteral("（没有，负数为支出）"));
    dayOrder = new QComboBox(this);
    dayOrder->setObjectName(QStringLiteral("dayOrder"));
    dayOrder->addItem(QStringLiteral("日.月.年（13.12.2026）"), int(Statement::DayOrder::DayFirst));
    dayOrder->addItem(QStringLiteral("月.日.年（12.13.2026）"), int(Statement::DayOrder::MonthFirst));
    sourceName = new QLineEdit(QFileInfo(file).completeBaseName().left(50), this);
    sourceName->setObjectName(QStringLiteral("sourceName"));
    sourceName->setMaxLength(50);

    const Statement::Columns guessed = Statement::guess(m_table);
    choose(dateColumn, guessed.date);
    choose(amountColumn, guessed.amount);
    choose(sourceColumn, guessed.source);
    choose(noteColumn, guessed.note);
    choose(directionColumn, guessed.direction);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("入账日期："), dateColumn);
    form->addRow(QStringLiteral("日期顺序："), dayOrder);
    form->addRow(QStringLiteral("收入金额："), amountColumn);
    form->addRow(QStringLiteral("收支方向："), directionColumn);
    form->addRow(QStringLiteral("收入来源："), sourceColumn);
    form->addRow(QStringLiteral("来源名称："), sourceName);
    form->addRow(QStringLiteral("备注："), noteColumn);

    preview = new QTableView(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setModel(m_model);
    preview->verticalHeader()->hide();
    preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview->horizontalHeader()->setStretchLastSection(true);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    importButton = Controls::button(this, "importButton", QStringLiteral("确定导入"));
    cancelButton = Controls::button(this, "cancelButton", QStringLiteral("取消"));

    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(summary, 1);
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addLayout(top);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);

    for (QComboBox* box : {dateColumn, amountColumn, sourceColumn, noteColumn, directionColumn, dayOrder})
        ErrorReport::connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::reinterpret);
    ErrorReport::connect(sourceName, &QLineEdit::editingFinished, this, &ImportDialog::reinterpret);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ImportDialog::updateSummary);
    ErrorReport::connect(importButton, &QToolButton::clicked, this, &ImportDialog::importChosen);
    connect(cancelButton, &QToolButton::clicked, this, &QDialog::reject);
    Forms::keyboard(this, importButton);
    reinterpret();
}

const QList<Row>& ImportDialog::rows() const
{
    return m_model->rows;
}

void ImportDialog::setChosen(int row, bool chosen)
{
    m_model->setData(m_model->index(row, 0), chosen ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void ImportDialog::reinterpret()
{
    Statement::Columns c;
    c.date = dateColumn->currentData().toInt();
    c.amount = amountColumn->currentData().toInt();
    c.source = sourceColumn->currentData().toInt();
    c.note = noteColumn->currentData().toInt();
    c.direction = directionColumn->currentData().toInt();
    sourceName->setEnabled(c.source < 0);
    const auto order = Statement::DayOrder(dayOrder->currentData().toInt());
    const QString source = sourceName->text();
    QList<Row> fresh;
    // Read off the window's thread: a long statement and the stored entries of its days. A cancel
    // leaves the preview empty.
    const LongTask::Outcome ran =
        LongTask::runStoppable(this, QStringLiteral("正在读取收入明细……"), [&](const LongTask::Work& work) {
            try {
                readRows(fresh, c, order, source, work.cancel());
                return true;
            } catch (const Ledger::Cancelled&) {
                return false;
            }
        });
    if (ran == LongTask::Outcome::Stopped)
        fresh.clear();
    m_model->reset(fresh);
    preview->resizeColumnsToContents();
    updateSummary();
}

void ImportDialog::readRows(QList<Row>& fresh, const Statement::Columns& c, Statement::DayOrder order,
                            const QString& source, const std::atomic_bool& cancel) const
{
    // The stored entries of the statement's days, for its duplicates: the days are read first, so
    // that the rows themselves are read once.
    QDate first;
    QDate last;
    if (c.date >= 0)
        for (const QStringList& fields : m_table.rows) {
            const QDate day = Statement::parseDate(fields.value(c.date), order);
            if (!day.isValid())
                continue;
            if (!first.isValid() || day < first)
                first = day;
            if (!last.isValid() || day > last)
                last = day;
        }
    QList<Entry> stored;
    if (first.isValid()) {
        Tdm own; // a worker thread reads through a data module of its own
        stored = Ledger::between(own, first, last, &cancel);
    }
    fresh = Statement::interpret(m_table, c, order, source, stored, &cancel);
}

void ImportDialog::updateSummary()
{
    int chosen = 0;
    int duplicates = 0;
    int spending = 0;
    int unreadable = 0;
    QList<Entry> entries;
    for (const Row& r : m_model->rows) {
        chosen += r.chosen ? 1 : 0;
        duplicates += r.kind == Row::Duplicate ? 1 : 0;
        spending += r.kind == Row::Spending ? 1 : 0;
        unreadable += r.kind == Row::Unreadable ? 1 : 0;
        if (r.chosen)
            entries << r.entry;
    }
    QString text =
        QStringLiteral("将导入 %1 条收入记录；重复 %2 条（未勾选的不导入），支出 %3 条、无法读取 %4 条不导入。")
            .arg(chosen)
            .arg(duplicates)
            .arg(spending)
            .arg(unreadable);
    if (dm) {
        const QStringList added = Imports::newSources(*dm, entries);
        if (!added.isEmpty())
            text += QStringLiteral("\n新的收入来源（导入时加入来源列表）：%1").arg(added.join(QStringLiteral("、")));
    }
    summary->setText(text);
    importButton->setEnabled(chosen > 0);
}

void ImportDialog::importChosen()
{
    QList<Entry> entries;
    for (const Row& r : m_model->rows)
        if (r.chosen)
            entries << r.entry;
    if (entries.isEmpty()) {
        MsgBox::notice(this, QStringLiteral("没有勾选要导入的记录"));
        return;
    }
    Imports::Written written;
    // Until its commit the write can stop, and then nothing of it is kept; an error is told by the
    // window's error report and leaves the preview as it was.
    const LongTask::Outcome ran = LongTask::runStoppable(
        this, QStringLiteral("正在写入 %1 条收入记录……").arg(entries.size()), [&](const LongTask::Work& work) {
            try {
                Tdm own;
                written = Imports::write(own, entries, work.job());
                return true;
            } catch (const Job::Stopped&) {
                return false;
            }
        });
    if (ran == LongTask::Outcome::Stopped) {
        MsgBox::notice(this, QStringLiteral("导入已取消，没有写入任何记录。"));
        return;
    }
    m_written = written.entries;
    accept();
}
