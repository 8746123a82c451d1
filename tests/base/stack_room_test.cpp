#include "base/stack_room.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>

namespace {

constexpr std::size_t kThreadStack = std::size_t{256} * 1024;
constexpr std::size_t kKeptFree = std::size_t{32} * 1024;

// Recurses, with a frame of about 1 KiB, until the stack room says stop.
// The frame is used after the call, so the recursion cannot become a loop.
std::size_t recurse_while_room(const base::StackRoom& room, std::size_t depth) {
  volatile char frame[1024];
  frame[0] = 1;
  if (!room.has(kKeptFree)) return depth;
  std::size_t reached = recurse_while_room(room, depth + 1);
  return reached + static_cast<std::size_t>(frame[0] - 1);
}

void* measure_and_recurse(void* depth_out) {
  base::StackRoom room = base::StackRoom::of_current_thread();
  *static_cast<std::size_t*>(depth_out) = recurse_while_room(room, 0);
  return nullptr;
}

// On a thread with a small stack, recursion guarded by StackRoom stops
// before the stack runs out, and only once most of the stack is used.
TEST(StackRoom, StopsRecursionNearTheEndOfASmallStack) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kThreadStack), 0);
  std::size_t depth = 0;
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, measure_and_recurse, &depth), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_GT(depth, (kThreadStack - kKeptFree) / 1024 / 4);
  EXPECT_LT(depth, kThreadStack / 1024);
}

TEST(StackRoom, SeesPlentyOfRoomOnTheMainStack) {
  EXPECT_TRUE(base::StackRoom::of_current_thread().has(std::size_t{64} * 1024));
}

}  // namespace
