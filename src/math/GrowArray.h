/*
 * Keeps a count, a capacity in bytes and one malloc block. Both appends go through insert, the
 * only place that grows the block, and removeFirst goes through removeAt. Removal and clear keep
 * the block and its capacity. Pointers and iterators into the array are invalid after a growth or
 * an assignment from another array.
 */
#pragma once
// Growable array of trivially copyable elements, stored contiguously and
// copied bytewise. It grows by the demo's own rule (see insert) so memory
// use matches what stored demos were measured with. It owns its storage,
// never the things its elements point to.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace lantern {

template <typename T> class GrowArray {
    static_assert(std::is_trivially_copyable_v<T>, "GrowArray copies its elements bytewise");

  public:
    GrowArray() : capacityBytes_(32 * sizeof(T)), data_(allocate(capacityBytes_)) {}
    GrowArray(const GrowArray& other)
        : count_(other.count_), capacityBytes_(other.capacityBytes_), data_(allocate(capacityBytes_)) {
        std::memcpy(data_, other.data_, count_ * sizeof(T));
    }
    GrowArray& operator=(const GrowArray& other) {
        if (this == &other) return *this;
        // The new block is obtained before the old one is freed, so a bad_alloc leaves this array
        // as it was.
        T* fresh = allocate(other.capacityBytes_);
        std::memcpy(fresh, other.data_, other.count_ * sizeof(T));
        std::free(data_);
        data_ = fresh;
        count_ = other.count_;
        capacityBytes_ = other.capacityBytes_;
        return *this;
    }
    ~GrowArray() { std::free(data_); }

    // Inserts n elements at position (clamped to the end).
    void insert(int32_t n, const T* source, int32_t position) {
        if (n <= 0) return;
        if (position < 0 || position > count_) position = count_;
        const int64_t elem = sizeof(T);
        int64_t freeBytes = capacityBytes_ - n * elem;
        // An exact fit grows too. With 4-byte elements, 128 bytes and 31 held, one more gives
        // freeBytes 124 against 124 used, and the block grows to 2 * (124 + 128) = 504 bytes.
        // Forty elements into an empty array give -32 and 2 * (32 + 128) = 320, enough for their
        // 160.
        if (count_ * elem >= freeBytes) {
            int64_t grown = 2 * ((freeBytes < 0 ? -freeBytes : freeBytes) + capacityBytes_);
            T* fresh = allocate(grown);
            std::memcpy(fresh, data_, count_ * elem);
            std::free(data_);
            data_ = fresh;
            capacityBytes_ = grown;
        }
        // The tail moves before the new elements fill the gap; its old and new places may overlap,
        // hence memmove.
        if (position < count_)
            std::memmove(data_ + position + n, data_ + position, (count_ - position) * elem);
        std::memcpy(data_ + position, source, n * elem);
        count_ += n;
    }
    void append(const T& value) { insert(1, &value, count_); }
    void append(int32_t n, const T* source) { insert(n, source, count_); }
    void removeAt(int32_t i) {
        if (i < 0 || i >= count_) return;
        std::memmove(data_ + i, data_ + i + 1, (count_ - i - 1) * sizeof(T));
        --count_;
    }
    // Removes the first element equal to value; nothing if absent.
    void removeFirst(const T& value) {
        for (int32_t i = 0; i < count_; ++i)
            if (data_[i] == value) {
                removeAt(i);
                return;
            }
    }
    bool contains(const T& value) const {
        for (int32_t i = 0; i < count_; ++i)
            if (data_[i] == value) return true;
        return false;
    }
    void clear() { count_ = 0; }

    int32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int64_t capacityBytes() const { return capacityBytes_; }
    T& operator[](int32_t i) { return data_[i]; }
    const T& operator[](int32_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }
    // front and back do not check, so the array must not be empty.
    T& front() { return data_[0]; }
    T& back() { return data_[count_ - 1]; }
    const T& front() const { return data_[0]; }
    const T& back() const { return data_[count_ - 1]; }

  private:
    static T* allocate(int64_t bytes) {
        // At least one byte is asked for, so null means failure and not an empty request.
        void* p = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    int32_t count_ = 0;
    // Declared before data_, whose initialiser reads it.
    int64_t capacityBytes_;
    T* data_;
};

} // namespace lantern
