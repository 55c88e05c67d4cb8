#pragma once
// What a screen reader hears while the programs run. Qt itself announces a closed combo box's
// new value (as its name, with the new text) and a button's new caption (its name changed); the
// tests listen for both on the accessibility bus. What Qt gets wrong is put right here.
namespace kv {

// From now on, for every window of the application: a child window of a multiple-document area
// never takes the keyboard itself. It handed the keyboard on to its first control at once, but its
// own focus event came first, and a screen reader read the window's name instead of the field
// when Tab wrapped around. Call once, before or after the application is made.
void AnnounceChangesEverywhere();

}  // namespace kv
