#pragma once

#include <atomic>
#include <memory>

namespace Tarvel {

// Shared cancellation flag: the owner of a background job cancels, the job checks
// at its fixed points. Copies share one flag; a default token is never cancelled.
class CancelToken
{
public:
    CancelToken() : m_flag(std::make_shared<std::atomic_bool>(false)) {}

    void cancel() const { m_flag->store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic_bool> m_flag;
};

} // namespace Tarvel
