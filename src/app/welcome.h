#pragma once
// TForm3: the splash picture shown while the program sets itself up.
#include <QWidget>

class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Keeps processing pending events until ms milliseconds have passed; at least once.
void DelayMessages(unsigned ms);
