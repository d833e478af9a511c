#pragma once

// Coin's node database, initialised once for the process. Coin can otherwise turn an unknown node
// name met while parsing Inventor text into a search for a shared library of that name; project
// files carry Inventor text, so that search is switched off before Coin starts.
namespace SharedMethods {

// Sets COIN_NO_SOTYPE_DYNLOAD=1 and runs SoDB::init.
// Safe to call any number of times; every scene class calls it before it touches Coin.
void InitCoinDatabase();

} // namespace SharedMethods
