#ifndef PLUMO_SIGNATURE_PASSING_ENTRIES_H_
#define PLUMO_SIGNATURE_PASSING_ENTRIES_H_

#include <cstddef>
#include <iterator>
#include <vector>

namespace plumo {

// The entries a draw may take, as indexes into a store's drawable entries: those of a
// list, or all of the first `count` without one, so that a draw over a large store
// without a filter holds no list as long as the store. A view: the list must outlive it.
class PassingEntries {
 public:
  // The indexes in `list`, in its order.
  PassingEntries(const std::vector<size_t>& list)  // NOLINT: a list is the common form
      : list_(&list), size_(list.size()) {}
  // 0, 1, ... count - 1.
  static PassingEntries All(size_t count) { return PassingEntries(count); }

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = size_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const size_t*;
    using reference = size_t;

    Iterator(const PassingEntries* entries, size_t at) : entries_(entries), at_(at) {}
    size_t operator*() const { return (*entries_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    const PassingEntries* entries_;
    size_t at_;
  };

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t operator[](size_t i) const { return list_ ? (*list_)[i] : i; }
  size_t front() const { return (*this)[0]; }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size_); }

 private:
  explicit PassingEntries(size_t count) : size_(count) {}

  const std::vector<size_t>* list_ = nullptr;  // none: all of them
  size_t size_ = 0;
};

}  // namespace plumo

#endif  // PLUMO_SIGNATURE_PASSING_ENTRIES_H_
