/*
 * Keeps one process-wide cryptography provider in a function-local static. SetEncryptionFactory
 * sets it, EncryptionFactory fetches it, and ReleaseFactory frees it; fetching it when none is
 * registered raises ENoEncryptionFactory.
 */
#include "spreadsheet/crypto/EncryptionFactory.h"

namespace moravex {

namespace {

std::unique_ptr<TEncryptionFactory>& Registered() {
  static std::unique_ptr<TEncryptionFactory> factory;
  return factory;
}

}  // namespace

void TEncryptionFactory::ReleaseFactory() { Registered().reset(); }

TEncryptionFactory& EncryptionFactory() {
  if (!Registered())
    throw ENoEncryptionFactory(u"No encryption factory is assigned. Without it, VevoZed can't read encrypted files.");
  return *Registered();
}

void SetEncryptionFactory(std::unique_ptr<TEncryptionFactory> factory) { Registered() = std::move(factory); }

}  // namespace moravex
