// Millisecond delay.
#pragma once

namespace plat {

void delay_ms(unsigned ms);

}  // namespace plat
