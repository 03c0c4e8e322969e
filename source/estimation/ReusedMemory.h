#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace estimation
{
// Working memory that outlives one estimate: a Reused<T> borrows a T kept from an earlier
// estimate (or makes one) and gives it back when it goes. An estimate of 131072 pairs works
// in megabytes; faulting those pages in afresh costs about a quarter of its time, and the refit
// runs on a new thread each time, so the memory is kept here rather than per thread. At most
// two of each kind are kept (two estimates at once); more are made and freed as needed.
template <typename T>
class Reused
{
public:
    Reused() : item (take()) {}
    ~Reused() { give (std::move (item)); }
    Reused (const Reused&) = delete;
    Reused& operator= (const Reused&) = delete;

    T& operator*() const noexcept { return *item; }
    T* operator->() const noexcept { return item.get(); }

private:
    static constexpr std::size_t kept = 2;

    struct Store
    {
        Store() { items.reserve (kept); } // so that giving back, in a destructor, never allocates
        std::mutex lock;
        std::vector<std::unique_ptr<T>> items;
    };

    static Store& store()
    {
        static Store s;
        return s;
    }

    static std::unique_ptr<T> take()
    {
        {
            Store& s = store();
            const std::lock_guard<std::mutex> hold (s.lock);
            if (! s.items.empty())
            {
                auto item = std::move (s.items.back());
                s.items.pop_back();
                return item;
            }
        }
        return std::make_unique<T>();
    }

    static void give (std::unique_ptr<T> item)
    {
        Store& s = store();
        const std::lock_guard<std::mutex> hold (s.lock);
        if (s.items.size() < kept)
            s.items.push_back (std::move (item));
    }

    std::unique_ptr<T> item;
};
} // namespace estimation
