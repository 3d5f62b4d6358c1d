/*
 * Maps an errno value to a Chinese message with advice, then appends the C library's own
 * description in full-width brackets.
 */
#include "core/util/SystemError.h"

#include <cerrno>
#include <cstring>

namespace SystemError {

QString text(int code)
{
    QString told;
    switch (code) {
    case ENOTDIR:
        told = QStringLiteral("路径中应是文件夹的地方是一个文件。请移走或改名这个文件后再试。");
        break;
    case EISDIR:
        told = QStringLiteral("这个位置已有一个同名的文件夹。请移走或改名这个文件夹后再试。");
        break;
    case ENOENT:
        told = QStringLiteral("文件或它所在的文件夹不存在。");
        break;
    case EACCES:
    // Both permission errors share one message; the bracketed system text still tells them apart.
    case EPERM:
        told = QStringLiteral("没有权限。请检查这个文件和它所在文件夹的权限。");
        break;
    case EROFS:
        told = QStringLiteral("这里是只读的文件系统，无法写入。请换一个可以写入的位置。");
        break;
    case ENOSPC:
    case EDQUOT:
        told = QStringLiteral("磁盘空间已满。请清理磁盘后再试。");
        break;
    case EEXIST:
        told = QStringLiteral("同名的文件已经存在。");
        break;
    case EIO:
        told = QStringLiteral("读写磁盘时出错。请检查磁盘后再试。");
        break;
    default:
        told = QStringLiteral("操作系统报告了一个错误。");
        break;
    }
    // strerror's text is decoded from the local 8-bit encoding. An unlisted code gets the general
    // message plus whatever strerror says for it.
    return told + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral("）");
}

} // namespace SystemError
