#pragma once

namespace QuorvelCommon {

// Keeps the C library's allocator from handing megabyte buffers back to the
// system after each use. By default a freed buffer of a megabyte or more
// either goes back to the system at once (mapped memory) or trims the heap,
// so the next one of the same size starts on fresh pages and pays a page
// fault per 4 KiB: for the 1 MiB blobs and file chunks of the crypto service
// that costs more than the cipher itself. Called first thing by main and by
// the benchmarks, so they measure what the client does.
void tuneAllocator();

// Gives the free pages of every thread's heap back to the system: the free
// top tuneAllocator lets the heap keep, and whole free pages between blocks
// in use. For quiet moments after work that freed much (HeapHandBack).
void giveFreeHeapBack();

} // namespace QuorvelCommon
