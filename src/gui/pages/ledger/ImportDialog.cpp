// The preview of a statement before its income is written.
#include "gui/pages/ledger/ImportDialog.h"

#include "core/ledger/Imports.h"
#include "core/ledger/Sources.h"
#include "core/store/StoreError.h"
#include "core/store/mydm.h"
#include "core/util/Dates.h"
#include "core/util/Money.h"
#include "core/util/UserSettings.h"
#include "core/util/mylib.h"
#include "gui/widgets/Controls.h"
#include "gui/widgets/ErrorReport.h"
#include "gui/widgets/Forms.h"
#include "gui/widgets/LongTask.h"
#include "gui/widgets/MsgBox.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using Statement::Row;

// The rows of the preview: a tick, the line of the file, the entry as it would be stored, and why
// a row is skipped or a duplicate.
namespace {
// An amount as a statement and the ledger's readers expect it: two decimals at least, more when it
// has them (128.50, 3475.30, 0.0125).
QString twoDecimals(qint64 scaled)
{
    // Pads the text to at least two decimals: "128.5" has one digit after the point and becomes
    // "128.50", "3475" has no point and becomes "3475.00", and "0.0125" is left as it is.
    QString text = Money::toText(scaled);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return text + QStringLiteral(".00");
    return text.size() - point - 1 < 2 ? text + QLatin1Char('0') : text;
}
} // namespace

// A flat table model over the statement's rows, with seven columns. Only Income and Duplicate rows
// can be ticked, and ticks are stored in the rows themselves, which is what updateSummary and
// importChosen read.
class ImportRows : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    Statement::Rows rows;

    // The reset tells attached views to drop their old indexes before the rows are swapped.
    void reset(Statement::Rows fresh)
    {
        beginResetModel();
        rows = std::move(fresh);
        endResetModel();
    }
    // A valid parent gets zero rows and columns, which keeps the model flat.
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
        const Row::Kind kind = rows.kind(index.row());
        // Only the tick column of a readable row is checkable; skipped rows show no check box at
        // all.
        if (index.column() == 0 && (kind == Row::Income || kind == Row::Duplicate))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A check state is given only where a box exists; other cells return none, so no box is
        // drawn.
        if (role == Qt::CheckStateRole && index.column() == 0 && (flags(index) & Qt::ItemIsUserCheckable))
            return rows.chosen(index.row()) ? Qt::Checked : Qt::Unchecked;
        // Roles other than these five get no data at all.
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::BackgroundRole &&
            role != Qt::ForegroundRole && role != Qt::TextAlignmentRole)
            return {};
        const Row r = rows.at(index.row());
        // Rows outside the table get a grey background, so the chosen range stands out from the
        // rest of the file.
        if (r.kind == Row::Outside && role == Qt::BackgroundRole)
            return QColor(0xf2, 0xf2, 0xf2);
        const bool readable = r.kind == Row::Income || r.kind == Row::Duplicate;
        if (role == Qt::ForegroundRole && !readable)
            return QColor(Qt::darkGray);
        // A duplicate's reason is tinted so it stands apart from the grey text of skipped rows.
        if (role == Qt::ForegroundRole && index.column() == 6 && r.kind == Row::Duplicate)
            return QColor(0xb0, 0x60, 0x00);
        // What a cell cuts short, its tooltip says whole (within what a statement's field holds).
        if (role == Qt::ToolTipRole && index.column() >= 5)
            return index.column() == 5 ? r.entry.dem.left(Statement::kMaxField) : r.reason;
        // The line numbers and the amounts are right-aligned, so their digits line up.
        if (role == Qt::TextAlignmentRole && (index.column() == 1 || index.column() == 3))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        // A cell lays out no more than it can show.
        const auto shown = [](const QString& text) {
            // Texts over 200 characters are cut to 200 with an ellipsis, so a 250-character note
            // shows 201 characters.
            return text.size() > 200 ? text.left(200) + QStringLiteral("…") : text;
        };
        switch (index.column()) {
        case 1:
            return r.line;
        // A skipped row shows what the file holds, in grey.
        case 2:
            // A readable row shows the parsed date in the ledger's form; any other row shows the
            // raw text from the file.
            return readable ? Dates::toText(r.entry.fda) : shown(r.dateText);
        case 3:
            return readable ? twoDecimals(r.entry.fm) : shown(r.amountText);
        case 4:
            return shown(r.entry.fin);
        case 5:
            // Newlines are turned into spaces on a copy, so the note shows on one line while the
            // entry keeps its breaks.
            return shown(QString(r.entry.dem).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        case 6:
            return shown(r.reason);
        }
        return {};
    }
    // Accepts only a tick on a checkable cell; dataChanged is what the dialog listens to for
    // refreshing its summary.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != 0 || !(flags(index) & Qt::ItemIsUserCheckable))
            return false;
        rows.setChosen(index.row(), value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {role});
        return true;
    }
};

namespace {
// A column as the choosers name it: its number, and its name in the header when it has one.
QString columnName(const QStringList& header, int i)
{
    // Names a column by its position and its header text: with header ["日期", ""], column 0 reads
    // "第 1 列：日期" and column 1 reads "第 2 列". value() also gives an empty string past the header's
    // end.
    return header.value(i).isEmpty() ? QStringLiteral("第 %1 列").arg(i + 1)
                                     : QStringLiteral("第 %1 列：%2").arg(i + 1).arg(header[i]);
}

// A column chooser over the table's columns, "none" first when a field may go without.
QComboBox* columnChooser(QWidget* parent, const char* name, const QStringList& header, const QString& none)
{
    // Each item carries its column index as data, and the optional "none" item carries -1, which
    // is how the reading is told that a field is absent.
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    if (!none.isEmpty())
        box->addItem(none, -1);
    for (int i = 0; i < header.size(); ++i)
        box->addItem(columnName(header, i), i);
    return box;
}

void choose(QComboBox* box, int column)
{
    // A column that is not offered falls back to index 0, which is the "none" item when there is
    // one, and the first column otherwise.
    const int at = box->findData(column);
    box->setCurrentIndex(at >= 0 ? at : 0);
}
} // namespace

// The dialog takes its own copy of the table, since moveBounds changes it. The model is parented
// to the dialog, which frees it.
ImportDialog::ImportDialog(Statement::Table table, const QString& file, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , m_table(std::move(table))
    , m_model(new ImportRows(this))
{
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(QStringLiteral("导入收入记录"));
    // Wide enough for every column with its reasons, tall enough for fifteen rows of the table, on a
    // screen of 1280×800 with the desktop's panel.
    resize(1040, 690);

    // Names the delimiter for the label: tab, semicolon, or else comma.
    const QString separator =
        m_table.separator == QLatin1Char('\t')
            ? QStringLiteral("制表符")
            : (m_table.separator == QLatin1Char(';') ? QStringLiteral("分号") : QStringLiteral("逗号"));
    // A file with no sheet and a separator is described as delimited text; any other is described
    // by its sheet.
    fileLabel = new QLabel(
        m_table.sheet.isEmpty() && m_table.separator != QChar()
            ? QStringLiteral("文件：%1（%2 编码，%3分隔，表格 %4 行）")
                  .arg(QDir::toNativeSeparators(file), m_table.encoding, separator)
                  .arg(m_table.rowCount())
            : QStringLiteral("文件：%1（%2，工作表“%3”，表格 %4 行）")
                  .arg(QDir::toNativeSeparators(file), m_table.encoding, m_table.sheet)
                  .arg(m_table.rowCount()),
        this);
    fileLabel->setObjectName(QStringLiteral("fileLabel"));
    fileLabel->setWordWrap(true);

    const QStringList& header = m_table.header;
    // The date and the amount have no "none" item, so each always has a column chosen.
    dateColumn = columnChooser(this, "dateColumn", header, QString());
    amountColumn = columnChooser(this, "amountColumn", header, QString());
    sourceColumn = columnChooser(this, "sourceColumn", header, QStringLiteral("（没有，都用下面的名称）"));
    noteColumn = columnChooser(this, "noteColumn", header, QStringLiteral("（没有）"));
    directionColumn = columnChooser(this, "directionColumn", header, QStringLiteral("（没有，负数为支出）"));
    dayOrder = new QComboBox(this);
    dayOrder->setObjectName(QStringLiteral("dayOrder"));
    // The item data is the enum's integer value, which reinterpret casts back.
    dayOrder->addItem(QStringLiteral("日.月.年（13.12.2026）"), int(Statement::DayOrder::DayFirst));
    dayOrder->addItem(QStringLiteral("月.日.年（12.13.2026）"), int(Statement::DayOrder::MonthFirst));
    numberForm = new QComboBox(this);
    numberForm->setObjectName(QStringLiteral("numberForm"));
    numberForm->addItem(QStringLiteral("1,234.56（小数点）"), int(Statement::NumberForm::PointDecimals));
    numberForm->addItem(QStringLiteral("1.234,56（小数逗号）"), int(Statement::NumberForm::CommaDecimals));
    // Where the table lies in the file, the user's to move.
    const Statement::Records& records = *m_table.records;
    // The file's last line number bounds both spin boxes; an empty file gives 1.
    const int lastOfFile = records.isEmpty() ? 1 : records.line(records.size() - 1);
    firstLine = new RangeSpinBox(this);
    firstLine->setObjectName(QStringLiteral("firstLine"));
    lastLine = new RangeSpinBox(this);
    lastLine->setObjectName(QStringLiteral("lastLine"));
    for (QSpinBox* box : {firstLine, lastLine})
        box->setRange(1, lastOfFile);
    // The spin boxes start at the first and last line of the table as found.
    firstLine->setValue(m_table.rowCount() == 0 ? 1 : m_table.line(0));
    lastLine->setValue(m_table.rowCount() == 0 ? lastOfFile : m_table.line(m_table.rowCount() - 1));
    // The default source name is the file's base name, cut to the same 50 characters that the
    // field allows.
    sourceName = new QLineEdit(QFileInfo(file).completeBaseName().left(50), this);
    sourceName->setObjectName(QStringLiteral("sourceName"));
    sourceName->setMaxLength(50);

    // A mapping remembered for this exact header wins; only without one are the columns and
    // formats guessed.
    if (!recallMapping()) {
        const Statement::Columns guessed = Statement::guess(m_table);
        choose(dateColumn, guessed.date);
        choose(amountColumn, guessed.amount);
        choose(sourceColumn, guessed.source);
        choose(noteColumn, guessed.note);
        choose(directionColumn, guessed.direction);
        // The number form is guessed only when an amount column was found to guess it from.
        if (guessed.amount >= 0)
            choose(numberForm, int(Statement::guessNumberForm(m_table, guessed.amount)));
        choose(dayOrder, int(Statement::guessDayOrder(m_table, guessed.date)));
    }

    preview = new QTableView(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setModel(m_model);
    preview->verticalHeader()->hide();
    preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    preview->horizontalHeader()->setStretchLastSection(true);
    // Rows as tall as a line of text: the table shows what it can of the file.
    preview->verticalHeader()->setMinimumSectionSize(1);
    preview->verticalHeader()->setDefaultSectionSize(preview->fontMetrics().height() + 8);
    // Tab leaves the table (the arrows move in it); Space ticks the current row whatever its column.
    preview->setTabKeyNavigation(false);
    // The filter on the table is what gives Space its tick-the-row behaviour in eventFilter.
    preview->installEventFilter(this);
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    importButton = Controls::button(this, "importButton", QStringLiteral("确定导入"));
    cancelButton = Controls::button(this, "cancelButton", QStringLiteral("取消"));

    auto* bounds = new QHBoxLayout;
    bounds->addWidget(new QLabel(QStringLiteral("表格从第"), this));
    bounds->addWidget(firstLine);
    bounds->addWidget(new QLabel(QStringLiteral("行到第"), this));
    bounds->addWidget(lastLine);
    bounds->addWidget(new QLabel(QStringLiteral("行"), this));
    bounds->addStretch(1);
    // The choices in two columns, each field beside the one it goes with, so that the table keeps
    // the height.
    auto* form = new QGridLayout;
    // The label goes in grid column 2×c and its field in 2×c+1, so two pairs share a row in
    // columns 0 to 3; the buddy moves the focus to the field when the label's shortcut is used.
    const auto pair = [&](int row, int column, const QString& label, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        form->addWidget(caption, row, column * 2);
        form->addWidget(field, row, column * 2 + 1);
    };
    pair(0, 0, QStringLiteral("入账日期："), dateColumn);
    pair(0, 1, QStringLiteral("日期顺序："), dayOrder);
    pair(1, 0, QStringLiteral("收入金额："), amountColumn);
    pair(1, 1, QStringLiteral("金额格式："), numberForm);
    pair(2, 0, QStringLiteral("收支方向："), directionColumn);
    pair(2, 1, QStringLiteral("备注："), noteColumn);
    pair(3, 0, QStringLiteral("收入来源："), sourceColumn);
    pair(3, 1, QStringLiteral("来源名称："), sourceName);
    form->addWidget(new QLabel(QStringLiteral("表格范围："), this), 4, 0);
    // The range controls span grid columns 1 to 3, under both pairs of fields.
    form->addLayout(bounds, 4, 1, 1, 3);
    // Only the field columns stretch, so the labels keep their natural width.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(summary, 1);
    buttons->addWidget(importButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLabel);
    layout->addLayout(top);
    layout->addWidget(preview, 1);
    layout->addLayout(buttons);

    // Column widths are measured over at most 200 rows, not every row of a long statement.
    preview->horizontalHeader()->setResizeContentsPrecision(200);
    // The connections are made after the mapping was recalled or guessed, so those settings do not
    // each start a read; the single reinterpret at the end does it.
    for (QComboBox* box : {dateColumn, amountColumn, sourceColumn, noteColumn, directionColumn, dayOrder, numberForm})
        ErrorReport::connect(box, &QComboBox::currentIndexChanged, this, &ImportDialog::reinterpret);
    // The bounds react on editingFinished, not on each value change, so typing a number does not
    // start a read for every digit.
    for (QSpinBox* box : {firstLine, lastLine})
        ErrorReport::connect(box, &QSpinBox::editingFinished, this, &ImportDialog::moveBounds);
    ErrorReport::connect(sourceName, &QLineEdit::editingFinished, this, &ImportDialog::reinterpret);
    // dataChanged comes from ticks only; a model reset does not emit it, so reinterpret calls
    // updateSummary itself.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ImportDialog::updateSummary);
    ErrorReport::connect(importButton, &QToolButton::clicked, this, &ImportDialog::importChosen);
    connect(cancelButton, &QToolButton::clicked, this, &QDialog::reject);
    Forms::keyboard(this, importButton);
    // The first read runs in the constructor, so the dialog opens with its preview filled.
    reinterpret();
}

bool ImportDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Space on a valid current cell toggles that row's tick in column 0, whatever column the
    // cursor is in.
    if (watched == preview && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && preview->currentIndex().isValid()) {
        const QModelIndex tick = m_model->index(preview->currentIndex().row(), 0);
        if (m_model->flags(tick) & Qt::ItemIsUserCheckable)
            m_model->setData(tick, m_model->data(tick, Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked
                                                                                                 : Qt::Checked,
                             Qt::CheckStateRole);
        // Space is consumed even on a row that cannot be ticked, so the view's own Space handling
        // never runs.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

const Statement::Rows& ImportDialog::rows() const
{
    return m_model->rows;
}

void ImportDialog::setChosen(int row, bool chosen)
{
    // This goes through setData, so the same checkable rule applies and the summary updates.
    m_model->setData(m_model->index(row, 0), chosen ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void ImportDialog::moveBounds()
{
    // A last line below the first is raised to match it: first 10 and last 4 become 10 and 10.
    if (lastLine->value() < firstLine->value())
        lastLine->setValue(firstLine->value());
    // When the bounds equal the table's current first and last lines, nothing changed, and the
    // costly reread is skipped.
    if (m_table.rowCount() > 0 && firstLine->value() == m_table.line(0) &&
        lastLine->value() == m_table.line(m_table.rowCount() - 1))
        return;
    // setBounds rebuilds the table, header included, which is why the choosers are renamed below.
    Statement::setBounds(m_table, firstLine->value(), lastLine->value());
    // The columns are named by the header that goes with the rows now.
    for (QComboBox* box : {dateColumn, amountColumn, sourceColumn, noteColumn, directionColumn})
        for (int item = 0; item < box->count(); ++item)
            if (const int column = box->itemData(item).toInt(); column >= 0)
                box->setItemText(item, columnName(m_table.header, column));
    reinterpret();
}

// Collects every choice into one Reading, with -1 marking an absent column, and reads the rows
// afresh.
void ImportDialog::reinterpret()
{
    Statement::Reading reading;
    reading.columns.date = dateColumn->currentData().toInt();
    reading.columns.amount = amountColumn->currentData().toInt();
    reading.columns.source = sourceColumn->currentData().toInt();
    reading.columns.note = noteColumn->currentData().toInt();
    reading.columns.direction = directionColumn->currentData().toInt();
    reading.order = Statement::DayOrder(dayOrder->currentData().toInt());
    reading.form = Statement::NumberForm(numberForm->currentData().toInt());
    reading.source = sourceName->text();
    // The typed source name is used only when no column supplies sources.
    sourceName->setEnabled(reading.columns.source < 0);
    Statement::Rows fresh;
    // listed is filled on the worker and copied into m_listed only once the task has returned.
    QSet<QString> listed;
    // Read off the window's thread: a long statement and the stored entries of its days. A cancel
    // leaves the preview empty.
    const LongTask::Outcome ran =
        LongTask::runStoppable(this, QStringLiteral("正在读取收入明细……"), [&](const LongTask::Work& work) {
            try {
                readRows(fresh, reading, listed, work.cancel());
                return true;
            } catch (const Ledger::Cancelled&) {
                return false;
            }
        });
    // A stopped read discards whatever was read, so the preview shows no rows.
    if (ran == LongTask::Outcome::Stopped)
        fresh = {};
    m_listed = listed;
    m_model->reset(std::move(fresh));
    // Widths are measured after the reset, from the new rows.
    preview->resizeColumnsToContents();
    updateSummary();
}

// Runs on a worker thread and only reads m_table; everything it finds goes into the output
// arguments.
void ImportDialog::readRows(Statement::Rows& fresh, const Statement::Reading& reading, QSet<QString>& listed,
                            const std::atomic_bool& cancel) const
{
    // The rows are read once; the stored entries of their days then mark the duplicates.
    fresh = Statement::interpret(m_table, reading, &cancel);
    // The stored entries are fetched only for the statement's span of days; without any dated row
    // the first day is invalid, and no duplicate lookup is made.
    const QPair<QDate, QDate> days = Statement::daysOf(fresh);
    Tdm own; // a worker thread reads through a data module of its own
    if (days.first.isValid())
        Statement::markStored(fresh, Ledger::between(own, days.first, days.second, &cancel));
    // All known source names are gathered here, so updateSummary can tell new names apart without
    // asking the store.
    for (const QString& name : Sources::names(own))
        listed.insert(name);
}

// Counts each kind of row, the ticked rows and their sum; Spending rows are split by spends() into
// spending and those marked neither.
void ImportDialog::updateSummary()
{
    int chosen = 0;
    int duplicates = 0;
    int spending = 0;
    int neither = 0;
    int unreadable = 0;
    int outside = 0;
    qint64 sum = 0;
    QStringList added;
    // seen starts from the names already listed, so each new name is reported once: two ticked
    // rows with the same unlisted name add it once.
    QSet<QString> seen = m_listed;
    const Statement::Rows& rows = m_model->rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row::Kind kind = rows.kind(i);
        chosen += rows.chosen(i) ? 1 : 0;
        duplicates += kind == Row::Duplicate ? 1 : 0;
        spending += kind == Row::Spending && rows.spends(i) ? 1 : 0;
        neither += kind == Row::Spending && !rows.spends(i) ? 1 : 0;
        unreadable += kind == Row::Unreadable ? 1 : 0;
        outside += kind == Row::Outside ? 1 : 0;
        if (!rows.chosen(i))
            continue;
        sum += rows.amount(i);
        // New names are those not listed when the rows were read: nothing is asked of the store here.
        const QString& name = rows.source(i);
        if (!seen.contains(name)) {
            seen.insert(name);
            added << name;
        }
    }
    QString text = QStringLiteral("将导入 %1 条收入记录，合计 %2；重复 %3 条（未勾选的不导入），支出 %4 条、"
                                  "不计收支或未写明收支 %5 条、无法读取 %6 条不导入")
                       .arg(chosen)
                       .arg(twoDecimals(sum))
                       .arg(duplicates)
                       .arg(spending)
                       .arg(neither)
                       .arg(unreadable);
    // The count of rows outside the table appears only when there are some.
    text += outside > 0 ? QStringLiteral("；表格以外 %1 行。").arg(outside) : QStringLiteral("。");
    if (!m_table.total.isEmpty())
        text += QStringLiteral("\n文件中的合计行：%1").arg(m_table.total);
    if (!added.isEmpty())
        text += QStringLiteral("\n新的收入来源（导入时加入来源列表）：%1").arg(added.join(QStringLiteral("、")));
    summary->setText(text);
    // Import is possible only with at least one row ticked.
    importButton->setEnabled(chosen > 0);
}

namespace {
QString mappingKey(const QStringList& header)
{
    // The key is a SHA-1 of the header names joined by character 0x1f, so a table with the same
    // header maps to the same key from any file, and ["a,b"] and ["a","b"] give different keys.
    return QStringLiteral("import/mapping-%1")
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(header.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha1).toHex()));
}
} // namespace

void ImportDialog::rememberMapping() const
{
    // A header with no names at all, or no columns, gets nothing remembered, because it cannot
    // tell one table from another.
    if (std::all_of(m_table.header.cbegin(), m_table.header.cend(), [](const QString& h) { return h.isEmpty(); }))
        return;
    QSettings settings(UserSettings::path(), QSettings::IniFormat);
    QStringList values;
    for (const QComboBox* box :
         {dateColumn, amountColumn, sourceColumn, noteColumn, directionColumn, dayOrder, numberForm})
        values << QString::number(box->currentData().toInt());
    // Seven integers in a fixed box order, joined by commas; recallMapping must read them in that
    // same order.
    settings.setValue(mappingKey(m_table.header), values.join(QLatin1Char(',')));
}

bool ImportDialog::recallMapping()
{
    const QStringList values = QSettings(UserSettings::path(), QSettings::IniFormat)
                                   .value(mappingKey(m_table.header))
                                   .toString()
                                   .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QList<QComboBox*> boxes{dateColumn, amountColumn, sourceColumn, noteColumn, directionColumn, dayOrder,
                                  numberForm};
    // Anything but exactly seven values is ignored, and the caller then falls back to guessing.
    if (values.size() != boxes.size())
        return false;
    for (int i = 0; i < boxes.size(); ++i)
        choose(boxes[i], values[i].toInt());
    return true;
}

void ImportDialog::importChosen()
{
    const Statement::Rows& rows = m_model->rows;
    // The positions of the ticked rows in the model; the worker fetches each entry through them.
    const std::vector<qint32> picked = rows.chosenRows();
    if (picked.empty()) {
        MsgBox::notice(this, QStringLiteral("没有勾选要导入的记录"));
        return;
    }
    Imports::Written written;
    // Until its commit the write can stop, and then nothing of it is kept; an error is told by the
    // window's error report and leaves the preview as it was.
    const LongTask::Outcome ran = LongTask::runStoppable(
        this, QStringLiteral("正在写入 %1 条收入记录……").arg(picked.size()), [&](const LongTask::Work& work) {
            try {
                Tdm own;
                // The worker writes through its own data module and asks for entries by position,
                // so the rows are not copied for it.
                written = Imports::write(
                    own, qsizetype(picked.size()), [&](qsizetype i) { return rows.entry(picked[size_t(i)]); },
                    work.job());
                return true;
            } catch (const Job::Stopped&) {
                return false;
            }
        });
    if (ran == LongTask::Outcome::Stopped) {
        MsgBox::notice(this, QStringLiteral("导入已取消，没有写入任何记录。"));
        return;
    }
    // The written entries and their first and last day are kept for the caller; the mapping is
    // remembered only after a write that went through.
    m_written = written.entries;
    m_writtenDays = {written.firstDay, written.lastDay};
    rememberMapping();
    accept();
}
