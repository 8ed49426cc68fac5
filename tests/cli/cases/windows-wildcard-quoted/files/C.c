int C_upper(void)
{
}
