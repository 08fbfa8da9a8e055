// Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE.
// Linux implementation of the platform layer's ids: the process and thread
// ids of every line, kept per thread and asked again in every new process.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "platform.h"

namespace errorlog {
namespace platform {
namespace {

// getpid() and gettid() are real system calls, a large share of a whole log
// line (docs/performance.md), so each thread keeps its own two ids, tagged
// with the generation of the process they were asked in. A child process runs
// on a copy of its parent's memory, thread caches included, however it was
// made (fork(), _Fork(), which runs no fork handlers, clone() without
// CLONE_VM, a raw fork system call), so the generation lives in a page the
// kernel clears in every child (MADV_WIPEONFORK, Linux 4.14): a child finds
// it zero, takes a generation none of its copied caches holds, and every
// thread asks its ids again. Without that page the ids are asked for every
// line.
//
// The generation is a word that every target's atomics handle without a
// lock, so it can live in the page on its own. Where the target lacks even
// that, there is no page and the ids are asked for every line. 32 bits do
// not run out: a generation is drawn only by a process's first line and by
// each child's, so a count past them needs a chain of 2^32 nested forks.
using Generation = std::uint32_t;
constexpr bool kForkDetectorPossible =
    std::atomic<Generation>::is_always_lock_free && std::atomic<void*>::is_always_lock_free;

struct IdCache {
  Generation generation;  // 0: nothing cached
  ProcessThreadIds ids;
};
thread_local IdCache idCache;

// Hands out generations; not wiped, so a child continues its parent's count
// and never reuses a generation that a copied cache holds.
std::atomic<Generation> lastGeneration{0};

// The page, set up by the first line of the process, or of a child made
// before a page of its parent's was in place. A fork can fall anywhere in
// that set-up, so it holds no lock that a child could find taken and wait
// on for ever (as the guard of a function's static would be): each thread
// that finds no page maps one, the first to store it wins, and the others
// unmap theirs. A child finds either no page and maps its own, or the
// stored one, wiped. Constant-initialised: nothing runs at load.
std::atomic<std::atomic<Generation>*> forkDetector{nullptr};
// Stored instead of a page where none can be had: asked once per process.
std::atomic<Generation> noForkDetector{0};

std::size_t pageSize() {
  const long size = ::sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// Never unmapped once stored: a thread may still log while the process
// ends, and a page per load of the library is all that a program that
// unloads and reloads it keeps.
std::atomic<Generation>* mapForkDetector() {
#ifdef MADV_WIPEONFORK
  const std::size_t size = pageSize();
  void* page = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return nullptr;
  if (::madvise(page, size, MADV_WIPEONFORK) != 0) {
    ::munmap(page, size);
    return nullptr;
  }
  return new (page) std::atomic<Generation>(0);
#else
  return nullptr;
#endif
}

std::atomic<Generation>* installedForkDetector() {
  std::atomic<Generation>* detector = forkDetector.load(std::memory_order_acquire);
  if (detector != nullptr) return detector;
  std::atomic<Generation>* const mapped = mapForkDetector();
  std::atomic<Generation>* const wanted = mapped != nullptr ? mapped : &noForkDetector;
  if (forkDetector.compare_exchange_strong(detector, wanted, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
    return wanted;
  }
  if (mapped != nullptr) ::munmap(mapped, pageSize());
  return detector;
}

// Nonzero, and different in a child from every generation of its parent; 0
// when no fork detector is available.
Generation processGeneration() {
  if constexpr (!kForkDetectorPossible) {
    return 0;
  } else {
    std::atomic<Generation>* const detector = installedForkDetector();
    if (detector == &noForkDetector) return 0;
    Generation generation = detector->load(std::memory_order_relaxed);
    if (generation == 0) {
      const Generation fresh = lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
      // Threads of a new child race here; one generation wins for all.
      generation = detector->compare_exchange_strong(generation, fresh, std::memory_order_relaxed)
                       ? fresh
                       : generation;
    }
    return generation;
  }
}

}  // namespace

ProcessThreadIds currentIds() {
  const Generation generation = processGeneration();
  if (generation == 0 || idCache.generation != generation) {
    idCache.ids.processId = static_cast<std::uint32_t>(::getpid());
    idCache.ids.threadId = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    idCache.generation = generation;
  }
  return idCache.ids;
}

}  // namespace platform
}  // namespace errorlog
