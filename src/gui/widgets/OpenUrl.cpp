/*
 * Opens addresses through a seam: a handler set by setHandler takes every open in place of
 * QDesktopServices, and openOrSay turns a failed open into a notice over its owner.
 */
#include "gui/widgets/OpenUrl.h"

#include "gui/widgets/MsgBox.h"
#include "gui/widgets/Seam.h"

#include <QDesktopServices>
#include <QDir>

namespace OpenUrl {

void setHandler(Handler h)
{
    seamHandler<Handler>() = std::move(h);
}

bool open(const QUrl& url)
{
    if (seamHandler<Handler>())
        return seamHandler<Handler>()(url);
    return QDesktopServices::openUrl(url);
}

void openOrSay(QWidget* owner, const QUrl& url)
{
    if (open(url))
        return;
    // A local file is named as a folder, in native separators; any other address is shown whole so
    // it can be opened by hand.
    MsgBox::notice(owner, url.isLocalFile()
                              ? QStringLiteral("无法打开文件夹“%1”：系统中没有可以打开它的文件管理器。")
                                    .arg(QDir::toNativeSeparators(url.toLocalFile()))
                              : QStringLiteral("无法打开网页浏览器：系统中没有设置默认浏览器。请在浏览器中打开这个地址：\n%1")
                                    .arg(url.toString()));
}

} // namespace OpenUrl
