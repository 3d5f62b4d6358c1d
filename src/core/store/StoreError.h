#pragma once
// An error raised by the store, carrying the store's own message.
#include <QString>
#include <stdexcept>

class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {}
    // The store's message, as the user is shown it.
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
