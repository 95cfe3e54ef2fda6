// A fixed few threads that share out the per-bike work of a step. A job
// only computes into its own slot of the caller's results, so the caller
// sees the same results whichever thread ran which index, and goes on only
// when every index is done.
#pragma once

// Runs job(index, context) for every index in [0, count), on the pool's
// threads and the caller's own.
void worker_pool_run(int count, void (*job)(int index, void *context), void *context);
// Threads that take part in a run, the caller's included: one on a machine
// with one core, a few more where it has them.
int worker_pool_threads(void);
// Sets that number (1 runs every job on the caller), stopping the threads
// already started; for tests that compare the two.
void worker_pool_set_threads(int threads);
