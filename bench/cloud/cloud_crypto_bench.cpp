// Seal/open throughput of record bodies and the cost of one password derivation at the default parameters
// (64 MiB, 3 passes, 1 lane). The derivation is meant to be slow; the figure shows how slow.
#include <benchmark/benchmark.h>

#include "quorvel_cloud/crypto.hpp"

namespace {

using namespace quorvel_cloud;

const crypto::MasterKey& master_key() {
  static const crypto::MasterKey key = *crypto::generate_master_key();
  return key;
}

void BM_EncryptRecord(benchmark::State& state) {
  const Bytes body(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    auto blob = crypto::encrypt_record(master_key(), "space-1", "record-1", body);
    benchmark::DoNotOptimize(blob);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EncryptRecord)->Arg(256)->Arg(4096)->Arg(65536);

void BM_DecryptRecord(benchmark::State& state) {
  const Bytes body(static_cast<std::size_t>(state.range(0)), 'x');
  const Bytes blob = *crypto::encrypt_record(master_key(), "space-1", "record-1", body);
  for (auto _ : state) {
    auto plaintext = crypto::decrypt_record(master_key(), "space-1", "record-1", blob);
    benchmark::DoNotOptimize(plaintext);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DecryptRecord)->Arg(256)->Arg(4096)->Arg(65536);

// Seal and open alone, without the per-record key derivation.
void BM_SealOpen(benchmark::State& state) {
  const crypto::SecretKey key = master_key();
  const Bytes body(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    auto blob = crypto::seal(key, "ad", body);
    auto plaintext = crypto::open(key, "ad", *blob);
    benchmark::DoNotOptimize(plaintext);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SealOpen)->Arg(4096)->Arg(1 << 20);

void BM_PasswordKekDefaults(benchmark::State& state) {
  const crypto::KdfParams params = *crypto::KdfParams::generate();
  for (auto _ : state) {
    auto key = crypto::password_kek("correct horse battery staple", params);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_PasswordKekDefaults)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
