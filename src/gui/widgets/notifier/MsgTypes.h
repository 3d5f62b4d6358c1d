#pragma once
// The notifier's kinds: where a popup shows, which icon it carries, how it looks. Shared by the
// component (TMSN_Msg, which names them as its own) and the popup (TMsgForm), which knows nothing
// of the component.
#include <QObject>

namespace MsgTypes {
Q_NAMESPACE

enum TShowPos { spLeft, spRight, spRightTop, spRightBottom };
Q_ENUM_NS(TShowPos)
enum TMsgKind { mkError, mkInfo, mkWarning };
Q_ENUM_NS(TMsgKind)
enum TMsgStyle { msXpBlue, msContracted, MsNewMsn, MsQQ };
Q_ENUM_NS(TMsgStyle)

} // namespace MsgTypes
