// The start page.
#include "gui/shell/StartPage.h"

#include "gui/widgets/Controls.h"

#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The most lines the news box keeps.
constexpr int kNewsLines = 50;

// The built-in picture (drawn from its SVG at build time), read once for the whole run.
QPixmap builtInPicture()
{
    // Rendered on the first call only; every later call returns the same kept pixmap, so
    // loadBackground's fallback does not render the picture again.
    static const QPixmap picture = Controls::renderedPixmap(QStringLiteral(":/pictures/start.pix"));
    return picture;
}
} // namespace

StartPage::StartPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mts1"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture is stretched, not clipped: placeNews gives the label the whole page's size, so
    // any picture fills the page whatever its own size.
    Image1->setScaledContents(true);
    Image1->setPixmap(builtInPicture());

    mymsg1 = new QGroupBox(QStringLiteral("最新消息:"), this);
    mymsg1->setObjectName(QStringLiteral("mymsg1"));
    // placeNews subtracts this fixed size from the page's size to put the box in the bottom right
    // corner.
    mymsg1->resize(281, 161);
    // news() later adds Memo8 to the box through this layout, reached as mymsg1->layout().
    new QVBoxLayout(mymsg1);

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    for (const char* item : {"a", "b", "c", "d"})
        pm1->addAction(QLatin1String(item));

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(8, 8, 23, 22);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setGeometry(36, 8, 23, 22);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { pm1->popup(SpeedButton1->mapToGlobal(QPoint(0, SpeedButton1->height()))); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        // SpeedButton2 opens the menu upward: the button's top edge minus the menu's height, so
        // the menu ends where the button begins; SpeedButton1 opens it below itself.
        const QPoint corner = SpeedButton2->mapToGlobal(QPoint(0, 0));
        pm1->popup(corner - QPoint(0, pm1->sizeHint().height()));
    });
}

QPlainTextEdit* StartPage::news()
{
    if (m_news)
        return m_news;
    m_news = new QPlainTextEdit(mymsg1);
    m_news->setObjectName(QStringLiteral("Memo8"));
    m_news->setReadOnly(true);
    // A bounded text, wrapped anywhere a long run has no break.
    m_news->setMaximumBlockCount(kNewsLines);
    m_news->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mymsg1->layout()->addWidget(m_news);
    return m_news;
}

QString StartPage::newsText() const
{
    return m_news ? m_news->toPlainText() : QString();
}

void StartPage::loadBackground(const QString& path)
{
    QImage picture;
    // An empty path is not read at all; a failed read or a null image falls through to the
    // built-in picture and clears m_background.
    if (!path.isEmpty() && QImageReader(path).read(&picture) && !picture.isNull()) {
        Image1->setPixmap(QPixmap::fromImage(picture));
        m_background = path;
        return;
    }
    Image1->setPixmap(builtInPicture());
    m_background.clear();
}

void StartPage::placeNews(const QSize& size, int bottomMargin)
{
    resize(size);
    Image1->setGeometry(0, 0, size.width(), size.height());
    // For an 865 by 518 page with a margin of 35, x = 865 - 281 - 3 = 581 and y = 518 - 161 - 35 =
    // 322.
    mymsg1->move(size.width() - mymsg1->width() - 3, size.height() - mymsg1->height() - bottomMargin);
    mymsg1->raise();
}
