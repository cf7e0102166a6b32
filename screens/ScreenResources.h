#pragma once

// Registers the pictures compiled into labcard_screens. A static library's resources are not
// registered by themselves, since nothing refers to them; every window that shows a picture
// calls this first. Safe to call any number of times.
void ensureScreenResources();
