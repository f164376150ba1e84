// The lines of an open scenario, held compactly: every line's bytes one after
// another in a single buffer, and where each one ends. A display line of a
// novel holds about forty bytes, and a string of its own would cost twice
// that again in bookkeeping; here a line costs its bytes and eight more.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TLineStore {
public:
    TLineStore() = default;
    TLineStore(std::initializer_list<std::string_view> lines);
    explicit TLineStore(const std::vector<std::string>& lines);
    TLineStore(const TLineStore&) = default;
    TLineStore& operator=(const TLineStore&) = default;
    // The store moved from is left empty.
    TLineStore(TLineStore&& other) noexcept;
    TLineStore& operator=(TLineStore&& other) noexcept;

    int Count() const { return static_cast<int>(ends_.size()); }
    // Checked access: an index outside the store raises EListError. The view
    // lasts until the store is next changed.
    std::string_view Get(int index) const;
    // Unchecked access.
    std::string_view operator[](size_t index) const
    {
        const size_t start = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_.data() + start, ends_[index] - start);
    }

    void Add(std::string_view line);
    void Clear();
    // Room for about this many lines and bytes. Room that is never written
    // costs address space only, while growing past it copies the store.
    void Reserve(size_t lines, size_t bytes);
    size_t Bytes() const { return bytes_.size(); }

    // A copy of the lines, one string each: for short lists and for tests.
    std::vector<std::string> Lines() const;

    bool operator==(const TLineStore& other) const { return ends_ == other.ends_ && bytes_ == other.bytes_; }

    class Iterator {
    public:
        Iterator(const TLineStore* store, size_t index) : store_(store), index_(index) {}
        std::string_view operator*() const { return (*store_)[index_]; }
        Iterator& operator++()
        {
            ++index_;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        const TLineStore* store_;
        size_t index_;
    };
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, ends_.size()); }

private:
    std::string bytes_;
    std::vector<uint64_t> ends_;  // one past each line's last byte
};
