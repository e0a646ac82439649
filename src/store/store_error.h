#pragma once

#include <QString>

#include <cerrno>
#include <optional>
#include <utility>
#include <variant>

// What went wrong with a file: which action, which file, and the system's own reason.
// The store never shows anything itself; the window that acted turns this into a message.
struct StoreError {
    QString action; // a verb phrase, e.g. "write to", "open", "replace"
    QString path;   // the file as the program named it
    QString reason; // the system's text for errno, or a plain explanation
    // The system's error number behind `reason`, or 0 when there is none. Callers that
    // must tell one kind of failure from another (a lock held elsewhere, a list replaced
    // under the program) test this, never the text.
    int errorNumber = 0;

    // Absolute file name and folder, so the user can find the file.
    QString fileName() const;
    QString folder() const;
    // "Could not write to “Pellan.Dat” in the folder “/home/…”: No space left on device."
    QString message() const;

    static StoreError fromErrno(QString action, QString path, int errorNumber);
    // Work the user stopped before it changed anything ends with this "error": nothing to
    // report, nothing written.
    static StoreError cancelled(QString action, QString path)
    {
        return StoreError{std::move(action), std::move(path), QStringLiteral("it was cancelled"), ECANCELED};
    }
    bool wasCancelled() const { return errorNumber == ECANCELED; }
};

// Either a value or the error that kept it from being made.
template <class T>
class Expected {
public:
    Expected(T value) : m_state(std::move(value)) {}
    Expected(StoreError error) : m_state(std::move(error)) {}

    explicit operator bool() const { return std::holds_alternative<T>(m_state); }
    const T &value() const { return std::get<T>(m_state); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    const StoreError &error() const { return std::get<StoreError>(m_state); }
    // Moves the value out, for values that cannot be copied.
    T take() { return std::move(std::get<T>(m_state)); }

private:
    std::variant<T, StoreError> m_state;
};

// Operations that give nothing back report success as an empty optional.
using MaybeError = std::optional<StoreError>;
