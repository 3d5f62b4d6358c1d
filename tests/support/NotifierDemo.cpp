// Shows the notifier's popups on a real screen, for looking at them: each style at its default
// place, or one style at each of the four places; or one message, then ends by itself as the
// program does (notice); or, three seconds after its window shows, the reminder of an investment
// due, as it comes while the user works in another program (reminder).
// Usage: notifierdemo styles|positions|notice|reminder
#include "gui/widgets/notifier/MSN_Msg.h"
#include "gui/widgets/notifier/MsgFrm.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    QLabel behind(QStringLiteral("用户正在使用的窗口"));
    behind.setAlignment(Qt::AlignCenter);
    behind.resize(400, 200);
    behind.move(60, 60);
    behind.show();
    if (argc > 1 && QString::fromLatin1(argv[1]) == QLatin1String("notice")) {
        TMSN_Msg msg;
        msg.setMsgCaption(QStringLiteral("投资到期提醒"));
        msg.setMsgInfo(QStringLiteral("有 1 笔投资即将到期"));
        msg.Show();
        QTimer::singleShot(1500, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (argc > 1 && QString::fromLatin1(argv[1]) == QLatin1String("reminder")) {
        behind.setText(QStringLiteral("Quillet 的主窗口"));
        TMSN_Msg msg;
        msg.setMsgCaption(QStringLiteral("投资到期提醒"));
        msg.setMsgAppName(QStringLiteral("Quillet"));
        msg.setMsgInfo(QStringLiteral("有 2 笔投资已到期、1 笔即将到期，最早的「稳盈九十天」已于 2026-12-10 到期"));
        QTimer::singleShot(3000, &app, [&msg] { msg.Show(); });
        return app.exec();
    }
    const bool styles = argc > 1 && QString::fromLatin1(argv[1]) == QLatin1String("styles");
    const QList<TMSN_Msg::TMsgStyle> all = {TMSN_Msg::msXpBlue, TMSN_Msg::msContracted, TMSN_Msg::MsNewMsn,
                                            TMSN_Msg::MsQQ};
    const QList<TMSN_Msg::TShowPos> places = {TMSN_Msg::spLeft, TMSN_Msg::spRight, TMSN_Msg::spRightTop,
                                              TMSN_Msg::spRightBottom};
    const QStringList kinds = {QStringLiteral("出错了"), QStringLiteral("新消息"), QStringLiteral("请注意")};
    TMSN_Msg msg;
    msg.setMsgAppName(QStringLiteral("Quillet"));
    for (int i = 0; i < 4; ++i) {
        msg.setStyle(styles ? all[i] : TMSN_Msg::MsQQ);
        msg.setPosition(styles ? TMSN_Msg::spRightBottom : places[i]);
        msg.setShowKind(TMSN_Msg::TMsgKind(i % 3));
        msg.setMsgCaption(kinds[i % 3]);
        msg.setMsgInfo(QStringLiteral("本月收入已达到目标的 85%，再接再厉！点这里查看本月的赚钱记录。"));
        msg.setMyurl(i == 3 ? QStringLiteral("http://shop.quillet.example/") : QString());
        TMsgForm* form = msg.Show();
        // Side by side along the bottom edge when they all come from there.
        if (styles && form)
            form->move(form->x() - i * 262, form->y());
    }
    return app.exec();
}
