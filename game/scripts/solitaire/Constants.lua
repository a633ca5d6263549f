-- The game's tuning constants, as its remote configuration would hand them
-- out; the seed package reads them through SeedSystem.GetConstantFunc.
--
-- "seed_computer_config": seed type 1 (normal, draw one) is open, its first 3
-- games of a new player come from the newbie sequence, then difficulty 1..3 is
-- drawn with these percentage weights (up to 5 games of the day, then up to
-- 10); seed type 2 (normal, draw three) is open with one row.
return {
  seed_computer_config = '1=3_5-0,30,40,30;10-0,20,40,40|2=1_10-0,40,40,20',
}
