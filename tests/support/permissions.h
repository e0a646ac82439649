#pragma once

// The superuser may write into read-only files and folders, so a test of one would prove
// nothing when run as root. While alive, this takes from the calling thread the powers
// that override file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so permissions
// bind it like any user; for other users it does nothing. The powers come back at the end.
//
// With `Powers::Ownership` it takes instead the powers to give a file to another user and
// to change a file one does not own (CAP_CHOWN, CAP_FOWNER), so the superuser keeps a
// file's owner no better than any user.
class ObeyFilePermissions {
public:
    enum class Powers { Permissions, Ownership };
    explicit ObeyFilePermissions(Powers powers = Powers::Permissions);
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions &) = delete;
    ObeyFilePermissions &operator=(const ObeyFilePermissions &) = delete;

    // False when running as root and the powers could not be dropped.
    bool active() const { return m_active; }

private:
    bool m_active = true;
    bool m_dropped = false;
    unsigned m_oldEffective[2] = {0, 0};
};
