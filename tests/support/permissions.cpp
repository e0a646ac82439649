/*
 * Lowers the calling thread's effective capabilities in the constructor and puts the saved ones
 * back in the destructor, through the raw capget and capset calls. Without root, or when a call in
 * the constructor fails, m_dropped stays false and the destructor changes nothing.
 */
#include "permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
constexpr unsigned kOwnership = (1u << CAP_CHOWN) | (1u << CAP_FOWNER);

} // namespace

ObeyFilePermissions::ObeyFilePermissions(Powers powers)
{
    if (::geteuid() != 0)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false)) {
        m_active = false;
        return;
    }
    m_oldEffective[0] = data[0].effective;
    m_oldEffective[1] = data[1].effective;
    // Only the effective set shrinks; the permitted set stays, which lets the destructor raise the
    // powers again. All four capabilities have numbers below 32, so they lie in data[0].
    data[0].effective &= ~(powers == Powers::Ownership ? kOwnership : kOverrides);
    m_dropped = capabilities(data, true);
    m_active = m_dropped;
}

ObeyFilePermissions::~ObeyFilePermissions()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!capabilities(data, false))
        return;
    data[0].effective = m_oldEffective[0];
    data[1].effective = m_oldEffective[1];
    capabilities(data, true);
}
