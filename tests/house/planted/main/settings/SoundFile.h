#pragma once
// A header of the settings area.
